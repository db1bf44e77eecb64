#include "protocol/LoginReply.h"

#include <utility>

#include "service/FormBody.h"
#include "util/Text.h"

namespace vorpa {

std::string loginBody(std::string_view userId, std::string_view password) {
    FormBody body("loginIn");
    body.field("uid", userId).field("pwd", password);
    return std::move(body).take();  // the one buffer that holds the password
}

std::optional<LoginState> acceptedLogin(const ServiceReply& reply, std::string_view userId) {
    if (!reply.completed || reply.status == 0 || reply.status >= 400 ||
        text::untilNul(reply.text).empty()) {
        return std::nullopt;
    }
    if (text::find(reply.text, "login_error") != -1 || text::find(reply.text, "|") == -1) {
        return std::nullopt;
    }
    const std::string separator = std::string(text::untilNul(userId)) + "|";
    return LoginState{.userId = text::left(reply.text, text::find(reply.text, "|") - 1),
                      .token = text::replace(reply.text, separator, "")};
}

}  // namespace vorpa
