#pragma once

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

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
