#pragma once

#include <string>
#include <string_view>

#include "app/AppState.h"
#include "app/MainWindow.h"

namespace vorpa {

// 按钮_获取短信: ask for the current number's SMS every few seconds until it has arrived.
void pollVerificationCode(AppState& state, MainWindow& window);

// Sends getVcodeAndHoldMobilenum (holding, with `projectId` as next_pid) or
// getVcodeAndReleaseMobile; returns the reply as received.
std::string requestCode(AppState& state, bool hold, std::string_view projectId);

// Waits `amount` units (0: milliseconds, 1: seconds, 2: minutes, 3: hours, other: that many
// milliseconds per unit) while the window keeps working. False when the window was closed.
bool responsiveWait(MainWindow& window, long long amount, int unit = 0);

}  // namespace vorpa
