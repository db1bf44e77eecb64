#include "protocol/LoginState.h"

namespace vorpa {

FormBody& withLogin(FormBody& body, const LoginState& login, LoginFieldOrder order) {
    if (order == LoginFieldOrder::UidThenToken) {
        return body.field("uid", login.userId).field("token", login.token);
    }
    return body.field("token", login.token).field("uid", login.userId);
}

}  // namespace vorpa
