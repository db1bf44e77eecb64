#pragma once

// The one rule for a password before it is sent, for the window and for vorpa-cli alike: not
// empty, at most kMaxPasswordBytes bytes of UTF-8, no NUL, and only characters GBK (what the
// service reads) can hold, since "?" in their place would send another password. A password
// that breaks it is never sent; each front end says why in its own language, in one style.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorpa {

// The longest password taken, from any source, in bytes of UTF-8; vorpa-cli's --help states it.
inline constexpr std::size_t kMaxPasswordBytes = 256;

// The window's message for a character GBK cannot hold.
inline constexpr std::string_view kPasswordNotGbkMessage =
    "密码中含有GBK编码无法表示的字符(如表情符号),未登录";

enum class PasswordFault { None, Empty, TooLong, Nul, NotUtf8, NotGbk };

// What is wrong with `utf8` as a password; None when it may be sent unchanged.
PasswordFault passwordFault(std::string_view utf8);

// The same rule for a password already in GBK, as it will be sent (the window's field).
PasswordFault localPasswordFault(std::string_view gbk);

// The window's message box for a fault (UTF-8), "密码…,未登录"; empty for None.
std::string passwordFaultMessage(PasswordFault fault);

// vorpa-cli's message for a fault, "the password <source> …", `source` saying where it came from
// ("on standard input"); empty for None. Neither message holds the password.
std::string passwordFaultText(PasswordFault fault, std::string_view source);

}  // namespace vorpa
