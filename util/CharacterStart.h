#pragma once

// Where characters of a GBK text start, found backwards from a byte instead of by walking the
// text from its beginning.
//
// A byte below 0x80 always ends a character (it is an ASCII character or the trail byte of a
// pair), so the byte after it starts one. Between such a byte and `pos` every byte is 0x80 or
// above, and those bytes pair up from the left: `pos` starts a character exactly when their
// number is even.

#include <cstddef>
#include <string_view>

namespace vorpa::text {

// Whether the byte at `pos` (< s.size()) starts a character when `s` is walked character by
// character from `from` (<= pos), which is taken to start one.
inline bool startsCharacter(std::string_view s, std::size_t from, std::size_t pos) {
    std::size_t k = pos;
    while (k > from && static_cast<unsigned char>(s[k - 1]) >= 0x80) {
        --k;
    }
    return (pos - k) % 2 == 0;
}

}  // namespace vorpa::text
