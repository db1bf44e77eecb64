#pragma once

// The account's own actions: the balance (getUserInfo), the downline check (checkUserRefer) and
// a transfer (transfer).

#include <string>
#include <string_view>

#include "protocol/LoginState.h"

namespace vorpa {

// The getUserInfo body, and the balance its reply (as received, UTF-8) gives: the text between
// the first "<strong>" and the next "</strong>" (any letter case), in GBK; empty when the
// markers are missing.
std::string balanceRequestBody(const LoginState& login);
std::string balanceInReply(std::string_view reply);

// The checkUserRefer body: whether `account` is the downline of the logged-in user.
std::string downlineCheckBody(const LoginState& login, std::string_view account);
// The transfer body: `amount` to `account`.
std::string transferBody(const LoginState& login, std::string_view amount,
                         std::string_view account);

// Both say yes with a reply of exactly "1".
bool isYesReply(std::string_view reply);

}  // namespace vorpa
