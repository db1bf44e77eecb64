#include "util/Text.h"

#include <algorithm>

#include "util/CharacterStart.h"

namespace vorpa::text {
namespace {

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesIgnoringCase(std::string_view s, std::size_t pos, std::string_view needle) {
    if (s.size() - pos < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i < needle.size(); i += charLength(needle, i)) {
        // Only single-byte characters fold: a trail byte that looks like a letter is not one.
        const std::size_t len = charLength(needle, i);
        if (len == 2 ? s.compare(pos + i, 2, needle.substr(i, 2)) != 0
                     : foldAscii(s[pos + i]) != foldAscii(needle[i])) {
            return false;
        }
    }
    return true;
}

std::size_t startIndex(int start) {
    return start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
}

// The first occurrence of `needle` (not empty) at or after `from` that starts a character
// of `s` walked from `from`, or npos. The bytes are found by the library search; an occurrence
// inside a pair is passed over. Such an occurrence starts at a trail byte, so the byte after
// it starts a character and later checks count back no further than that: the whole search
// stays linear.
std::size_t findCharacterAligned(std::string_view s, std::string_view needle, std::size_t from) {
    std::size_t walkFrom = from;
    while (from < s.size()) {
        const std::size_t hit = s.find(needle, from);
        if (hit == std::string_view::npos || startsCharacter(s, walkFrom, hit)) {
            return hit;
        }
        from = walkFrom = hit + 1;
    }
    return std::string_view::npos;
}

// The character walk of the case-insensitive search: every character start is compared.
std::size_t findIgnoringCase(std::string_view s, std::string_view needle, std::size_t from) {
    for (std::size_t pos = from; pos < s.size(); pos += charLength(s, pos)) {
        if (matchesIgnoringCase(s, pos, needle)) {
            return pos;
        }
    }
    return std::string_view::npos;
}

std::size_t findFrom(std::string_view s, std::string_view needle, std::size_t from,
                     bool ignoreCase) {
    return ignoreCase ? findIgnoringCase(s, needle, from) : findCharacterAligned(s, needle, from);
}

}  // namespace

std::string_view untilNul(std::string_view s) {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

int find(std::string_view haystack, std::string_view needle, int start, bool ignoreCase) {
    haystack = untilNul(haystack);
    needle = untilNul(needle);
    if (needle.empty()) {
        return haystack.empty() ? -1 : 1;
    }
    const std::size_t pos = findFrom(haystack, needle, startIndex(start), ignoreCase);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos + 1);
}

std::string replace(std::string_view source, std::string_view from, std::string_view to, int start,
                    int maxCount, bool ignoreCase) {
    source = untilNul(source);
    from = untilNul(from);
    to = untilNul(to);
    if (source.empty() || from.empty()) {
        return std::string(source);
    }
    std::size_t pos = std::min(startIndex(start), source.size());
    std::string result(source.substr(0, pos));
    result.reserve(source.size());
    // Each replacement ends a character, so the walk goes on from there as from a new start.
    for (int done = 0; maxCount < 0 || done < maxCount; ++done) {
        const std::size_t hit = findFrom(source, from, pos, ignoreCase);
        if (hit == std::string_view::npos) {
            break;
        }
        result.append(source.substr(pos, hit - pos));
        result.append(to);
        pos = hit + from.size();
    }
    result.append(source.substr(pos));
    return result;
}

std::string left(std::string_view s, int n) {
    s = untilNul(s);
    if (n <= 0) {
        return {};
    }
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

bool equal(std::string_view a, std::string_view b) {
    return untilNul(a) == untilNul(b);
}

}  // namespace vorpa::text
