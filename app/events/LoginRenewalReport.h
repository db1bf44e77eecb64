#pragma once

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// Once an event handler has ended: when renewing a lapsed login stopped during it (the
// service answered "not_login" again after the new login, or refused the kept password), the
// message part says so in place of the bare "没有登录". `stopsBefore` is
// state.keptLogin.stops() when the handler started.
void reportLoginRenewal(const AppState& state, MainWindow& window, unsigned long stopsBefore);

}  // namespace vorpa
