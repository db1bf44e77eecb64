#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// What a release that found nothing to release says (both release commands share it; UTF-8).
inline constexpr std::string_view kNothingToReleaseMessage = "无需释放,当前已无号码可释放";

void releaseAllNumbers(AppState& state, MainWindow& window);  // 按钮_释放全部号码
void releaseNumber(AppState& state, MainWindow& window);      // 按钮_释放指定号码
void blacklistNumber(AppState& state, MainWindow& window);    // 按钮_加黑号码
void clearBlacklist(AppState& state, MainWindow& window);     // 按钮_释放黑名单

// The bodies of the release and blacklist actions, each in its action's own field order.
std::string releaseAllBody(const LoginState& login);                        // cancelSMSRecvAll
std::string releaseBody(const LoginState& login, std::string_view number);  // cancelSMSRecv
std::string blacklistBody(const LoginState& login, std::string_view projectId,
                          std::string_view number);  // addIgnoreList
// How their replies are judged: a release succeeded when the reply is exactly "1"; a blacklist
// when the reply reads as a number whose integer part is not 0.
bool isReleasedReply(std::string_view reply);
bool isBlacklistedReply(std::string_view reply);

bool requestReleaseAll(AppState& state);
bool requestRelease(AppState& state);
std::int32_t requestBlacklist(AppState& state, std::string_view projectId);
std::int32_t requestClearBlacklist(AppState& state, std::string_view projectId);

}  // namespace vorpa
