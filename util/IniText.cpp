#include "util/IniText.h"

#include "util/Text.h"

namespace vorpa::ini {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kNewLine = "\r\n";

}  // namespace

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

namespace {

// One line of the text: its content without the line ending, and where the whole line
// (ending included) lies.
struct Line {
    std::string_view body;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool hasEnding() const { return end > begin + body.size(); }
};

// The line starting at `begin` (which is below content.size()).
Line lineAt(std::string_view content, std::size_t begin) {
    const auto lf = content.find('\n', begin);
    Line line;
    line.begin = begin;
    line.end = lf == std::string_view::npos ? content.size() : lf + 1;
    std::size_t bodyEnd = lf == std::string_view::npos ? content.size() : lf;
    if (lf != std::string_view::npos && bodyEnd > begin && content[bodyEnd - 1] == '\r') {
        --bodyEnd;
    }
    line.body = content.substr(begin, bodyEnd - begin);
    return line;
}

// The name of a section line, or nothing when the line is not one. A line that ends with "]"
// is closed by that "]": it is how every section line is written, and a name whose last byte is
// a lead byte (or the one-byte 0x80) would otherwise take it for its trail byte, so the section
// would never be found again and each write would add another. Elsewhere the closing bracket is
// the last "]" that starts a character, so a trail byte inside the line never closes the name.
std::optional<std::string_view> sectionName(std::string_view body) {
    const std::string_view s = trim(body);
    if (s.empty() || s.front() != '[') {
        return std::nullopt;
    }
    std::size_t close = std::string_view::npos;
    if (s.size() >= 2 && s.back() == ']') {
        close = s.size() - 1;
    } else {
        for (std::size_t pos = 1; pos < s.size(); pos += text::charLength(s, pos)) {
            if (s[pos] == ']') {
                close = pos;
            }
        }
    }
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(s.substr(1, close - 1));
}

// An entry line split at its first "=" ("=" is below every trail byte, so a plain search is
// safe); nothing for comments and lines without "=".
struct Entry {
    std::string_view key;
    std::size_t valueOffset = 0;  // in the line body, just after the "="
};

std::optional<Entry> entryOf(std::string_view body) {
    const std::string_view s = trim(body);
    const auto eq = body.find('=');
    if (s.empty() || s.front() == ';' || s.front() == '[' || eq == std::string_view::npos) {
        return std::nullopt;
    }
    return Entry{trim(body.substr(0, eq)), eq + 1};
}

// Where a section's lines are: its last non-blank line (the header when there is none other),
// and the entry line of the key when there is one.
struct SectionPlace {
    Line lastFilled;  // the header or the last non-blank line after it
    std::optional<Line> keyLine;
    std::size_t keyValueOffset = 0;
};

std::optional<SectionPlace> locate(std::string_view content, std::string_view section,
                                   std::string_view key) {
    std::optional<SectionPlace> place;
    for (std::size_t pos = 0; pos < content.size();) {
        const Line line = lineAt(content, pos);
        pos = line.end;
        const auto name = sectionName(line.body);
        if (place) {
            if (name) {
                break;  // the section ends at the next one
            }
            if (!trim(line.body).empty()) {
                place->lastFilled = line;
            }
            const auto entry = entryOf(line.body);
            if (entry && sameName(entry->key, key)) {
                place->keyLine = line;
                place->keyValueOffset = entry->valueOffset;
                return place;
            }
        } else if (name && sameName(*name, section)) {
            place = SectionPlace{line, std::nullopt, 0};
        }
    }
    return place;
}

// A value enclosed in a pair of the same quote (double or single) loses that one pair; a lone
// or unmatched quote stays. Neither quote is ever a trail byte, so the last byte is safe to
// test.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t pos = 0; pos < a.size();) {
        const std::size_t len = text::charLength(a, pos);
        if (len == 1 ? foldAscii(a[pos]) != foldAscii(b[pos])
                     : a.compare(pos, len, b, pos, len) != 0) {
            return false;
        }
        pos += len;
    }
    return true;
}

std::optional<std::string_view> findValue(std::string_view content, std::string_view section,
                                          std::string_view key) {
    const auto place = locate(content, trim(section), trim(key));
    if (!place || !place->keyLine) {
        return std::nullopt;
    }
    return unquote(trim(place->keyLine->body.substr(place->keyValueOffset)));
}

std::string withValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value) {
    section = trim(section);
    key = trim(key);
    const auto place = locate(content, section, key);
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + value.size() + 8);
    if (place && place->keyLine) {
        const Line& line = *place->keyLine;
        const std::size_t valueBegin = line.begin + place->keyValueOffset;
        const std::size_t valueEnd = line.begin + line.body.size();
        result.append(content.substr(0, valueBegin));
        result.append(value);
        result.append(content.substr(valueEnd));
        return result;
    }
    if (place) {
        const Line& after = place->lastFilled;
        result.append(content.substr(0, after.end));
        if (!after.hasEnding()) {
            result.append(kNewLine);
        }
        result.append(key).append("=").append(value).append(kNewLine);
        result.append(content.substr(after.end));
        return result;
    }
    result.append(content);
    if (!content.empty() && content.back() != '\n') {
        result.append(kNewLine);
    }
    result.append("[").append(section).append("]").append(kNewLine);
    result.append(key).append("=").append(value).append(kNewLine);
    return result;
}

}  // namespace vorpa::ini
