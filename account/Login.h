#pragma once

#include <string_view>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// Sends loginIn with the typed values. True when the service accepted the login; the login
// state then holds the new user id and token. A refusal leaves the login state unchanged.
bool login(AppState& state, std::string_view userId, std::string_view password);

// The login button: log in, load the project list on success, report in a message box.
void onLoginClicked(AppState& state, MainWindow& window);

}  // namespace vorpa
