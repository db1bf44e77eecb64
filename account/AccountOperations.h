#pragma once

#include <string>
#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// The request halves of the commands below, without a window: each sends its action with the
// login state and judges the reply as the command does.

// The getUserInfo body, and the balance its reply (as received, UTF-8) gives: the text between
// the first "<strong>" and the next "</strong>" (any letter case), in GBK; empty when the
// markers are missing.
std::string balanceRequestBody(const LoginState& login);
std::string balanceInReply(std::string_view reply);

// getUserInfo: the balance between the reply's first "<strong>" and the next "</strong>" (any
// letter case), in GBK; empty when the markers are missing.
std::string requestBalance(AppState& state);
// checkUserRefer: whether the reply is exactly "1", that is `account` is the user's downline.
bool requestDownlineCheck(AppState& state, std::string_view account);
// transfer: whether the reply is exactly "1", that is the amount went to `account`.
bool requestTransfer(AppState& state, std::string_view amount, std::string_view account);

// 按钮_查询: the balance in a message box.
void showBalance(AppState& state, MainWindow& window);

// 按钮_下线查询: whether the other account is the user's downline, in the status bar.
void checkDownline(AppState& state, MainWindow& window);

// 按钮_转帐: transfer the typed amount to the other account, outcome in the status bar.
void transferBalance(AppState& state, MainWindow& window);

// 标签3: the sign-up page in the desktop's browser; without a browser, its address in the status
// bar and on the clipboard.
void openRegistrationPage(AppState& state, MainWindow& window);

}  // namespace vorpa
