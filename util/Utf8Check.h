#pragma once

// Whether a text can be handed to the regex engine as UTF-8 without the engine checking it.

#include <string_view>

namespace vorpa {

// True when `s` is well-formed UTF-8 (shortest forms only, no surrogates, nothing above
// U+10FFFF: what PCRE2 accepts) and holds no NUL byte.
bool isNulFreeUtf8(std::string_view s);

}  // namespace vorpa
