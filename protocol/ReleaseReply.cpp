#include "protocol/ReleaseReply.h"

#include "protocol/ReplyNumber.h"
#include "service/FormBody.h"
#include "util/Text.h"

namespace vorpa {

std::string releaseAllBody(const LoginState& login) {
    FormBody body("cancelSMSRecvAll");
    return withLogin(body, login, LoginFieldOrder::TokenThenUid).text();
}

std::string releaseBody(const LoginState& login, std::string_view number) {
    FormBody body("cancelSMSRecv");
    return withLogin(body.field("mobile", number), login, LoginFieldOrder::TokenThenUid).text();
}

std::string blacklistBody(const LoginState& login, std::string_view projectId,
                          std::string_view number) {
    FormBody body("addIgnoreList");
    return withLogin(body.field("pid", projectId).field("mobiles", number), login).text();
}

std::string clearBlacklistBody(const LoginState& login, std::string_view projectId) {
    FormBody body("clearIgnoreList");
    return withLogin(body.field("pid", projectId), login).text();
}

bool isReleasedReply(std::string_view reply) {
    return text::equal(reply, "1");
}

bool isBlacklistedReply(std::string_view reply) {
    return readReplyNumber(reply) != 0;
}

}  // namespace vorpa
