#pragma once

#include <string>

namespace vorpa {

// What the last accepted login returned: sent as uid and token by every later request.
// Empty until the first accepted login, replaced by each later one, never cleared.
struct LoginState {
    std::string userId;
    std::string token;
};

}  // namespace vorpa
