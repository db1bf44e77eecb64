#pragma once

// The password vorpa-cli remembers for `login --remember`: kept in the desktop's keyring (the
// Secret Service, through libsecret), never in a file of ours. Each is stored under the
// service address and the account, so that two accounts or two services never share one.
// Without a session bus or a Secret Service every call fails with the reason.

#include <optional>
#include <string>
#include <string_view>

#include "state/KeptLogin.h"

namespace vorpa::cli {

struct KeyringOutcome {
    bool ok = false;
    std::string problem;  // why not, when not ok (UTF-8, from libsecret or D-Bus)
};

// Stores `password` (UTF-8) for `account` (UTF-8) at `service` (a base URL), replacing one
// stored before.
KeyringOutcome rememberPassword(std::string_view service, std::string_view account,
                                std::string_view password);

// The password stored for `account` at `service`; nothing when none is, or the keyring cannot
// be reached (`problem` then says why).
std::optional<SecretText> rememberedPassword(std::string_view service, std::string_view account,
                                             std::string* problem = nullptr);

// Removes the password of `account` at `service`; an empty `account`: those of every account at
// `service`. Ok also when none was stored.
KeyringOutcome forgetPassword(std::string_view service, std::string_view account);

}  // namespace vorpa::cli
