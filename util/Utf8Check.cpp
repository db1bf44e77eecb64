#include "util/Utf8Check.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace vorpa {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The high bit of every byte of `word` that is 0x80 or above or is NUL, and possibly of some
// bytes after a NUL; the lowest bit set belongs to the first such byte. A byte is NUL exactly
// when subtracting one borrows into its high bit while its own high bit was clear, and only a
// NUL starts a borrow.
std::uint64_t stopBytes(std::uint64_t word) {
    return (word | ((word - kOnes) & ~word)) & kHighBits;
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed character of two to four bytes at `p` (of `left` bytes), or 0.
std::size_t multiByteLength(const unsigned char* p, std::size_t left) {
    const unsigned char lead = p[0];
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 needs A0.. (no overlong form), ED stops at 9F (no surrogates).
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return left >= 3 && p[1] >= low && p[1] <= high && isContinuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 needs 90.. (no overlong form), F4 stops at 8F (U+10FFFF).
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        const bool ok = left >= 4 && p[1] >= low && p[1] <= high && isContinuation(p[2]) &&
                        isContinuation(p[3]);
        return ok ? 4 : 0;
    }
    return 0;
}

// Whether the three bytes at `p` are a three-byte character of E1..EC or EE..EF, the
// common case (all CJK ideographs), which needs no range check beyond the bit pattern.
bool isPlainThreeByte(const unsigned char* p) {
    return (p[0] & 0xF0) == 0xE0 && p[0] != 0xE0 && p[0] != 0xED && isContinuation(p[1]) &&
           isContinuation(p[2]);
}

// Index of the first byte that `stops` marks.
int firstMarkedByte(std::uint64_t stops) {
    return (std::endian::native == std::endian::little ? std::countr_zero(stops)
                                                       : std::countl_zero(stops)) /
           8;
}

}  // namespace

bool isNulFreeUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p < end) {
        // A run of ASCII, eight bytes at a time, up to the first byte that is not plain ASCII.
        while (end - p >= 8) {
            const std::uint64_t stops = stopBytes(load64(p));
            if (stops != 0) {
                p += firstMarkedByte(stops);
                break;
            }
            p += 8;
        }
        while (p < end && *p < 0x80 && *p != 0) {
            ++p;
        }
        if (p == end) {
            break;
        }
        if (*p == 0) {
            return false;
        }
        // A run of longer characters.
        while (p < end && *p >= 0x80) {
            if (end - p >= 3 && isPlainThreeByte(p)) {
                p += 3;
                continue;
            }
            const std::size_t length = multiByteLength(p, static_cast<std::size_t>(end - p));
            if (length == 0) {
                return false;
            }
            p += length;
        }
    }
    return true;
}

}  // namespace vorpa
