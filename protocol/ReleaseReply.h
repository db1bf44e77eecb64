#pragma once

// Giving numbers back (cancelSMSRecv, cancelSMSRecvAll) and the blacklist (addIgnoreList,
// clearIgnoreList): their bodies, each in its action's own field order, and how their replies
// are judged.

#include <string>
#include <string_view>

#include "protocol/LoginState.h"

namespace vorpa {

// What a release that found nothing to release says (UTF-8).
inline constexpr std::string_view kNothingToReleaseMessage = "无需释放,当前已无号码可释放";

std::string releaseAllBody(const LoginState& login);                        // cancelSMSRecvAll
std::string releaseBody(const LoginState& login, std::string_view number);  // cancelSMSRecv
std::string blacklistBody(const LoginState& login, std::string_view projectId,
                          std::string_view number);  // addIgnoreList
std::string clearBlacklistBody(const LoginState& login,
                               std::string_view projectId);  // clearIgnoreList

// A release succeeded when the reply is exactly "1"; a blacklist when the reply reads as a
// number whose integer part is not 0 (protocol/ReplyNumber.h).
bool isReleasedReply(std::string_view reply);
bool isBlacklistedReply(std::string_view reply);

}  // namespace vorpa
