#include "protocol/AccountReply.h"

#include "protocol/TextBetween.h"
#include "service/FormBody.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {

std::string balanceRequestBody(const LoginState& login) {
    FormBody body("getUserInfo");
    return withLogin(body, login).text();
}

std::string balanceInReply(std::string_view reply) {
    return textBetween(utf8ToLocal(reply), "<strong>", "</strong>");
}

std::string downlineCheckBody(const LoginState& login, std::string_view account) {
    return FormBody("checkUserRefer").field("u", account).field("r_u", login.userId).text();
}

std::string transferBody(const LoginState& login, std::string_view amount,
                         std::string_view account) {
    FormBody body("transfer");
    withLogin(body, login).field("transfer_amount", amount).field("transfer_uid", account);
    return body.text();
}

bool isYesReply(std::string_view reply) {
    return text::equal(reply, "1");
}

}  // namespace vorpa
