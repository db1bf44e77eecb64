#pragma once

// Conversion between the local code page (GBK, code page 936) and UTF-8.
//
// Invalid input never fails: a byte sequence that cannot be read, or a character the target
// cannot represent, becomes a visible default character ("?" in GBK, U+FFFD in UTF-8).

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorpa {

// One conversion direction on a reusable iconv handle. Hot paths (the project list, the
// window's item texts) keep one instead of opening a handle per text.
class CodePageConverter {
  public:
    enum class Direction { Utf8ToLocal, LocalToUtf8 };

    explicit CodePageConverter(Direction direction);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    // Converts `input` up to its first NUL. When `invalid` is given it is set to whether any
    // sequence had to be replaced by the default character.
    std::string convert(std::string_view input, bool* invalid = nullptr);

  private:
    Direction direction_;
    iconv_t handle_;
};

// UTF-8 to GBK, up to the first NUL; unconvertible characters become "?".
std::string utf8ToLocal(std::string_view utf8);

// UTF-8 to GBK when every character has a GBK form; nothing for a NUL, a malformed sequence or
// a character GBK lacks. The system's converter drops a Unicode tag character without a word;
// here it is a character GBK lacks, so a typed secret is never sent changed.
std::optional<std::string> exactUtf8ToLocal(std::string_view utf8);

// GBK to UTF-8, up to the first NUL; unreadable bytes become U+FFFD.
std::string localToUtf8(std::string_view local);

}  // namespace vorpa
