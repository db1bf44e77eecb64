#pragma once

// The system's converter used directly, as the reference the project's conversions are checked
// against: a fresh handle, the whole text in one call, nothing when any byte cannot be read or
// any character cannot be represented.

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorpa::fuzz {

inline std::optional<std::string> iconvWhole(const char* to, const char* from,
                                             std::string_view input) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(handle);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

inline std::optional<std::string> gbkToUtf8Reference(std::string_view gbk) {
    return iconvWhole("UTF-8", "CP936", gbk);
}

// glibc's converters skip Unicode tag characters (U+E0000 to U+E007F) without a word when the
// target has none, where a character GBK lacks is otherwise an error. GBK has no tag
// characters, so a text holding one cannot be written as GBK: the reference says so.
inline bool holdsTagCharacter(std::string_view utf8) {
    const auto wide = iconvWhole("UTF-32LE", "UTF-8", utf8);
    if (!wide) {
        return false;
    }
    for (std::size_t at = 0; at + 4 <= wide->size(); at += 4) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>((*wide)[at + i]));
        };
        const std::uint32_t code = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        if (code >= 0xE0000 && code <= 0xE007F) {
            return true;
        }
    }
    return false;
}

inline std::optional<std::string> utf8ToGbkReference(std::string_view utf8) {
    if (holdsTagCharacter(utf8)) {
        return std::nullopt;
    }
    return iconvWhole("CP936", "UTF-8", utf8);
}

}  // namespace vorpa::fuzz
