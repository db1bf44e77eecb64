#pragma once

// The system's converter used directly, as the reference the project's conversions are checked
// against: a fresh handle, the whole text in one call, nothing when any byte cannot be read or
// any character cannot be represented.

#include <iconv.h>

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

inline std::optional<std::string> utf8ToGbkReference(std::string_view utf8) {
    return iconvWhole("CP936", "UTF-8", utf8);
}

}  // namespace vorpa::fuzz
