#pragma once

// Logging in (loginIn): the body and the reading of its reply.

#include <optional>
#include <string>
#include <string_view>

#include "protocol/LoginState.h"
#include "protocol/ServiceReply.h"

namespace vorpa {

// The body holds the password in its one buffer, never copied on the way; the sender wipes it.
std::string loginBody(std::string_view userId, std::string_view password);

// The login a reply accepts for `userId`: the user ID before its first "|", and as the token the
// reply with every "userId|" taken out. A login counts as accepted only when a whole answer
// arrived without an error status, holds no "login_error" and has the "user id|token" form;
// anything else (an error page, an empty text, a token cut short) is nothing.
std::optional<LoginState> acceptedLogin(const ServiceReply& reply, std::string_view userId);

}  // namespace vorpa
