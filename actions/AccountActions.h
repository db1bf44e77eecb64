#pragma once

// The account actions on the program's state, without a window: logging in, the project list,
// the balance, the downline check and a transfer. The main window's buttons and vorpa-cli both
// run them.

#include <string>
#include <string_view>

#include "state/AppState.h"

namespace vorpa {

// Sends loginIn with the typed values. True when the service accepted the login; the login
// state then holds the new user id and token, and the history the login. A refusal leaves the
// login state unchanged. An accepted login's account and password are kept in memory
// (AppState::keptLogin) to renew it when it lapses.
bool login(AppState& state, std::string_view userId, std::string_view password);
// The sending half of login, on a body made by loginBody: marks the process not dumpable before
// it goes out and wipes `body` (its whole buffer) once it has.
bool sendLogin(AppState& state, std::string_view userId, std::string& body);
// The reply to loginIn for `userId`, read as login reads it: when accepted, the login state and
// the history take it (true).
bool takeLoginReply(AppState& state, const ServiceReply& reply, std::string_view userId);

// getUserInfo: the balance between the reply's first "<strong>" and the next "</strong>" (any
// letter case), in GBK; empty when the markers are missing.
std::string requestBalance(AppState& state);
// checkUserRefer: whether the reply is exactly "1", that is `account` is the user's downline.
bool requestDownlineCheck(AppState& state, std::string_view account);
// transfer: whether the reply is exactly "1", that is the amount went to `account`.
bool requestTransfer(AppState& state, std::string_view amount, std::string_view account);

// getAllProjectToBind on projectListClient; returns the reply as received (UTF-8).
std::string requestProjectList(AppState& state);

}  // namespace vorpa
