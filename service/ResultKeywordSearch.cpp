#include "service/ResultKeywordSearch.h"

#include <cstring>
#include <string>

#include "util/CharacterStart.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

constexpr std::size_t kNoKeyword = kResultKeywords.size();

// Where the first "_" of each keyword stands in it.
constexpr std::array<std::size_t, kResultKeywords.size()> kUnderscoreOffsets = [] {
    std::array<std::size_t, kResultKeywords.size()> offsets{};
    for (std::size_t i = 0; i < kResultKeywords.size(); ++i) {
        offsets[i] = kResultKeywords[i].keyword.find('_');
    }
    return offsets;
}();
static_assert(
    [] {
        for (const std::size_t offset : kUnderscoreOffsets) {
            if (offset == std::string_view::npos) {
                return false;
            }
        }
        return true;
    }(),
    "the one-pass search relies on a \"_\" in every keyword");

// One pass over the "_" bytes of `text`: at each, the keywords earlier in the table than the
// best found so far are compared where their first "_" would stand, and a match counts when
// `startsCharacter(text, position)` accepts where it begins. Stops at the table's first row.
template <typename StartsCharacter>
std::optional<std::size_t> firstKeyword(std::string_view text, StartsCharacter startsCharacter) {
    text = text::untilNul(text);
    std::size_t best = kNoKeyword;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; best > 0 && at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '_', static_cast<std::size_t>(end - at)));
        if (at == nullptr) {
            break;
        }
        const auto underscore = static_cast<std::size_t>(at - begin);
        for (std::size_t row = 0; row < best; ++row) {
            const std::size_t offset = kUnderscoreOffsets[row];
            if (underscore < offset) {
                continue;
            }
            const std::size_t start = underscore - offset;
            const std::string_view keyword = kResultKeywords[row].keyword;
            if (text.substr(start, keyword.size()) == keyword && startsCharacter(text, start)) {
                best = row;
                break;
            }
        }
    }
    return best == kNoKeyword ? std::nullopt : std::optional<std::size_t>(best);
}

// Whether the ASCII byte at `start` of a UTF-8 text starts a character of the text's GBK form.
// That depends only on the run of non-ASCII bytes right before it: an ASCII byte always stands
// alone in both forms, so the run converts on its own as it does inside the whole text. Most
// characters become two bytes, but some become one byte of 0x80 or above ("€" is 0x80), which
// the character walk pairs with the byte after it, so the run's GBK form decides.
bool startsCharacterInLocalForm(std::string_view utf8Text, std::size_t start) {
    std::size_t runStart = start;
    while (runStart > 0 && static_cast<unsigned char>(utf8Text[runStart - 1]) >= 0x80) {
        --runStart;
    }
    if (runStart == start) {
        return true;
    }
    std::string local = utf8ToLocal(utf8Text.substr(runStart, start - runStart));
    local.push_back(utf8Text[start]);
    return text::startsCharacter(local, 0, local.size() - 1);
}

}  // namespace

std::optional<std::size_t> findResultKeyword(std::string_view localText) {
    return firstKeyword(localText, [](std::string_view text, std::size_t start) {
        return text::startsCharacter(text, 0, start);
    });
}

std::optional<std::size_t> findResultKeywordInUtf8(std::string_view utf8Text) {
    return firstKeyword(utf8Text, [](std::string_view text, std::size_t start) {
        return startsCharacterInLocalForm(text, start);
    });
}

}  // namespace vorpa
