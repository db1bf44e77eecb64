#pragma once

#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// The message box when the password holds a character GBK cannot hold (UTF-8).
inline constexpr std::string_view kPasswordNotLocalMessage =
    "密码中含有GBK编码无法表示的字符(如表情符号),未登录";

// The login button: log in, load the project list on success, report in a message box. A
// password GBK cannot hold is not sent: a message box says why.
void onLoginClicked(AppState& state, MainWindow& window);

}  // namespace vorpa
