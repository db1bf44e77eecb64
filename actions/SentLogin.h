#pragma once

// The login a request body went out with, and the same body with another login: what lets a
// request that met a lapsed login go out again unchanged but for its token. Bodies are the
// form bodies of service/FormBody.h ("action=NAME&field=value..."), whose values never hold a
// raw "&" or "=".

#include <optional>
#include <string>
#include <string_view>

#include "protocol/LoginState.h"

namespace vorpa {

// The fields of `body` that carry a login, as they stand in the body (encoded); a field the
// body lacks is nothing.
struct SentLogin {
    std::optional<std::string> action;
    std::optional<std::string> userId;
    std::optional<std::string> token;
};

SentLogin sentLoginOf(std::string_view body);

// `body` with the value of every "uid" and "token" field replaced by those of `login`; the
// other fields, and their order, stay.
std::string withLoginReplaced(std::string_view body, const LoginState& login);

}  // namespace vorpa
