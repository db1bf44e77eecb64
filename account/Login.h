#pragma once

#include <string_view>

#include "protocol/PasswordRule.h"
#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// The message box when the password holds a character GBK cannot hold (UTF-8).
inline constexpr std::string_view kPasswordNotLocalMessage = kPasswordNotGbkMessage;

// The login button: log in, load the project list on success, report in a message box. A
// password that breaks the password rule (protocol/PasswordRule.h) is not sent: a message box
// says why. Typed passwords leave the program's own buffers once sent.
void onLoginClicked(AppState& state, MainWindow& window);

}  // namespace vorpa
