#pragma once

// Text operations over GBK byte strings.
//
// Every text ends at its first NUL byte. Positions are 1-based byte positions and -1 means
// "no occurrence". Texts are walked character by character: a byte of 0x80 or above starts a
// two-byte character, so a match only ever begins at the start of a character.

#include <string>
#include <string_view>

namespace vorpa::text {

// The part of `s` before its first NUL byte.
std::string_view untilNul(std::string_view s);

// 1-based position of the first occurrence of `needle` in `haystack` at or after `start`
// (1 or less means the first byte), or -1. An empty needle gives 1 when the haystack is not
// empty, else -1. `ignoreCase` folds ASCII letters only.
int find(std::string_view haystack, std::string_view needle, int start = 1,
         bool ignoreCase = false);

// One left-to-right pass from `start` replacing non-overlapping occurrences of `from` by `to`,
// at most `maxCount` times (negative: all). Bytes before `start` are kept. An empty source or
// an empty pattern gives the source unchanged.
std::string replace(std::string_view source, std::string_view from, std::string_view to,
                    int start = 1, int maxCount = -1, bool ignoreCase = false);

// The leftmost `n` bytes; the whole text when it is shorter, the empty text for n <= 0.
std::string left(std::string_view s, int n);

// Byte-for-byte equality of the two texts, each up to its first NUL.
bool equal(std::string_view a, std::string_view b);

// Length in bytes of the character starting at `pos` (0-based) of `s`: 2 for a lead byte
// followed by another byte, otherwise 1.
inline std::size_t charLength(std::string_view s, std::size_t pos) {
    return (static_cast<unsigned char>(s[pos]) >= 0x80 && pos + 1 < s.size()) ? 2 : 1;
}

}  // namespace vorpa::text
