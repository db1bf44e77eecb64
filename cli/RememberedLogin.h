#pragma once

// What vorpa-cli does with a password kept in the desktop's keyring (cli/Keyring.h): keeping
// it after `login --remember`, renewing a lapsed login from it in a later command, and removing
// it at `logout --forget-password`. Each tells the user on standard error (and in the JSON
// object under "keyring" or "login") what came of it.

#include <string_view>

#include "cli/Output.h"
#include "cli/SessionFile.h"
#include "state/AppState.h"

namespace vorpa::cli {

// After an accepted login with --remember: the typed password (UTF-8) into the keyring under
// `service` and `account` (UTF-8). Without a keyring, says so; nothing is remembered anywhere.
void rememberLogin(Output& out, std::string_view service, std::string_view account,
                   std::string_view password);

// Before a command: a login of `session` that lapses is renewed once from the keyring (looked
// up only then).
void renewFromKeyring(AppState& state, const Session& session);

// After a command: when its login was renewed, the session takes the new one (true) and the
// user hears of it; when renewing stopped, the user hears why.
bool takeRenewedLogin(Output& out, const AppState& state, Session& session);

// logout --forget-password: removes the password of `account` (UTF-8; empty: of every account)
// at `service`. False when the keyring could not be reached (said on standard error).
bool forgetRememberedLogin(Output& out, std::string_view service, std::string_view account);

}  // namespace vorpa::cli
