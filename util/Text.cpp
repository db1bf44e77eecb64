#include "util/Text.h"

#include <algorithm>

namespace vorpa::text {
namespace {

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesAt(std::string_view s, std::size_t pos, std::string_view needle, bool ignoreCase) {
    if (s.size() - pos < needle.size()) {
        return false;
    }
    if (!ignoreCase) {
        return s.compare(pos, needle.size(), needle) == 0;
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
    for (std::size_t pos = startIndex(start); pos < haystack.size();
         pos += charLength(haystack, pos)) {
        if (matchesAt(haystack, pos, needle, ignoreCase)) {
            return static_cast<int>(pos + 1);
        }
    }
    return -1;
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
    int done = 0;
    while (pos < source.size()) {
        if ((maxCount < 0 || done < maxCount) && matchesAt(source, pos, from, ignoreCase)) {
            result.append(to);
            pos += from.size();
            ++done;
            continue;
        }
        const auto len = charLength(source, pos);
        result.append(source.substr(pos, len));
        pos += len;
    }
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
