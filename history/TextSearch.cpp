#include "history/TextSearch.h"

#include <set>
#include <vector>

namespace vorpa {
namespace {

// The length of the UTF-8 sequence that starts with `lead`; 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The characters of `text`, each as its bytes; nothing when it is not UTF-8 or holds a NUL.
std::optional<std::vector<std::string_view>> characters(std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = sequenceLength(lead);
        if (lead == 0 || length == 0 || at + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                return std::nullopt;
            }
        }
        chars.push_back(text.substr(at, length));
        at += length;
    }
    return chars;
}

// More pieces narrow the candidates little further and cost a lookup each.
constexpr std::size_t kMostTrigrams = 24;

}  // namespace

std::optional<std::string> trigramQuery(std::string_view text) {
    const auto chars = characters(text);
    if (!chars || chars->size() < 3) {
        return std::nullopt;
    }
    std::set<std::string> seen;
    std::string query;
    for (std::size_t i = 0; i + 3 <= chars->size() && seen.size() < kMostTrigrams; ++i) {
        std::string trigram;
        for (std::size_t k = i; k < i + 3; ++k) {
            trigram += (*chars)[k];
        }
        if (!seen.insert(trigram).second) {
            continue;
        }
        // A string in double quotes is one token whatever it holds; its own quotes doubled.
        std::string quoted = "\"";
        for (const char c : trigram) {
            quoted += c;
            if (c == '"') {
                quoted += '"';
            }
        }
        query += (query.empty() ? "" : " AND ") + quoted + "\"";
    }
    return query;
}

}  // namespace vorpa
