#include "protocol/RentalReply.h"

#include "service/FormBody.h"
#include "util/Text.h"

namespace vorpa {

std::string numberRequestBody(const LoginState& login, std::string_view projectId) {
    FormBody body("getMobilenum");
    return withLogin(body.field("pid", projectId), login).text();
}

std::optional<std::string> rentedNumberIn(std::string_view reply) {
    const int bar = text::find(reply, "|");
    if (bar == -1) {
        return std::nullopt;
    }
    return text::left(reply, bar - 1);
}

std::string receivingListBody(const LoginState& login, std::string_view projectId) {
    FormBody body("getRecvingInfo");
    return withLogin(body.field("pid", projectId), login).text();
}

}  // namespace vorpa
