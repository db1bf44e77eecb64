#include "protocol/PasswordRule.h"

#include "util/Encoding.h"
#include "util/SecretMemory.h"
#include "util/Utf8Check.h"

namespace vorpa {

PasswordFault passwordFault(std::string_view utf8) {
    if (utf8.empty()) {
        return PasswordFault::Empty;
    }
    if (utf8.size() > kMaxPasswordBytes) {
        return PasswordFault::TooLong;
    }
    if (utf8.find('\0') != std::string_view::npos) {
        return PasswordFault::Nul;
    }
    if (!isNulFreeUtf8(utf8)) {
        return PasswordFault::NotUtf8;
    }
    std::optional<std::string> local = exactUtf8ToLocal(utf8);
    if (!local) {
        return PasswordFault::NotGbk;
    }
    wipe(*local);
    return PasswordFault::None;
}

PasswordFault localPasswordFault(std::string_view gbk) {
    // The conversion stops at a NUL: look for one first.
    if (!gbk.empty() && gbk.find('\0') != std::string_view::npos) {
        return PasswordFault::Nul;
    }
    std::string utf8 = localToUtf8(gbk);
    const PasswordFault fault = passwordFault(utf8);
    wipe(utf8);
    return fault;
}

std::string passwordFaultMessage(PasswordFault fault) {
    switch (fault) {
        case PasswordFault::None:
            return {};
        case PasswordFault::Empty:
            return "密码为空,未登录";
        case PasswordFault::TooLong:
            return "密码超过" + std::to_string(kMaxPasswordBytes) + "字节,未登录";
        case PasswordFault::Nul:
            return "密码中含有空字符(NUL),未登录";
        case PasswordFault::NotUtf8:
            return "密码不是UTF-8文本,未登录";
        case PasswordFault::NotGbk:
            return std::string(kPasswordNotGbkMessage);
    }
    return {};
}

std::string passwordFaultText(PasswordFault fault, std::string_view source) {
    const std::string password = "the password " + std::string(source);
    switch (fault) {
        case PasswordFault::None:
            return {};
        case PasswordFault::Empty:
            return password + " is empty";
        case PasswordFault::TooLong:
            return password + " is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
        case PasswordFault::Nul:
            return password + " holds a NUL byte";
        case PasswordFault::NotUtf8:
            return password + " is not UTF-8 text";
        case PasswordFault::NotGbk:
            return password +
                   " holds a character that GBK cannot hold; the service reads GBK, so it would "
                   "arrive changed";
    }
    return {};
}

}  // namespace vorpa
