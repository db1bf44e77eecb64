#pragma once

#include <string>

#include "service/FormBody.h"

namespace vorpa {

// What the last accepted login returned: sent as uid and token by every later request.
// Empty until the first accepted login, replaced by each later one, never cleared.
struct LoginState {
    std::string userId;
    std::string token;

    // Whether a login has been accepted: an accepted reply always gives a user ID or a token.
    bool loggedIn() const { return !userId.empty() || !token.empty(); }
};

// The order in which an action sends the login's two fields; the service sees each action's
// fields exactly in its own order.
enum class LoginFieldOrder { UidThenToken, TokenThenUid };

// Appends "uid" and "token" of `login` to `body` in `order`; returns `body`.
FormBody& withLogin(FormBody& body, const LoginState& login,
                    LoginFieldOrder order = LoginFieldOrder::UidThenToken);

}  // namespace vorpa
