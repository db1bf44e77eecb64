#include "sim/SmsText.h"

namespace vorpa::sim {

std::string randomCode(std::mt19937_64& random) {
    std::uniform_int_distribution<int> length(4, 6);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code(static_cast<std::size_t>(length(random)), '0');
    for (char& c : code) {
        c = static_cast<char>('0' + digit(random));
    }
    return code;
}

std::string smsText(const SimProject& project, const std::string& code) {
    static const std::string kPlaceholder = "{code}";
    std::string text =
        project.smsTemplate.empty()
            ? "【" + project.title + "】您的验证码是{code}，5分钟内有效，请勿泄露给他人。"
            : project.smsTemplate;
    for (std::size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + code.size())) {
        text.replace(at, kPlaceholder.size(), code);
    }
    return text;
}

}  // namespace vorpa::sim
