/*
 * Builds the sign-up form and its confirmation as whole HTML documents: both functions assemble a
 * body, pass request text through htmlEscape and let page() wrap it in the shared shell. They keep
 * no state.
 */
#include "sim/RegistrationPage.h"

#include "sim/Escaping.h"

namespace vorpa::sim {
namespace {

std::string page(const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
           "<title>注册帐号</title></head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

// An empty referrer shows as a fixed word, so only request text goes through htmlEscape.
std::string referrerText(const std::string& referrer) {
    return referrer.empty() ? std::string("无") : htmlEscape(referrer);
}

}  // namespace

std::string signUpPage(const std::string& referrer, const std::string& message) {
    std::string body =
        "<h1>注册帐号</h1>\n<p>推荐人：<strong>" + referrerText(referrer) + "</strong></p>\n";
    if (!message.empty()) {
        body += "<p class=\"error\">" + htmlEscape(message) + "</p>\n";
    }
    // The hidden field carries the referrer itself, not the word referrerText shows for none, so
    // an empty referrer is posted back empty.
    body +=
        "<form method=\"post\" action=\"/reg.html\" accept-charset=\"utf-8\">\n"
        "<input type=\"hidden\" name=\"refer_uid\" value=\"" +
        htmlEscape(referrer) +
        "\">\n"
        "<p><label>账号：<input name=\"uid\" maxlength=\"32\" required></label></p>\n"
        "<p><label>密码：<input name=\"pwd\" type=\"password\" maxlength=\"64\" "
        "required></label></p>\n"
        "<p><button type=\"submit\">注册</button></p>\n</form>\n";
    return page(body);
}

std::string signedUpPage(const std::string& account, const std::string& referrer) {
    // The 0.00 is fixed text; it holds because registerAccount opens accounts with a balance of 0.
    return page("<h1>注册成功</h1>\n<p>账号 <strong>" + htmlEscape(account) +
                "</strong> 已注册，余额 0.00 元，推荐人：" + referrerText(referrer) +
                "。</p>\n<p>现在可以在客户端登录。</p>\n");
}

}  // namespace vorpa::sim
