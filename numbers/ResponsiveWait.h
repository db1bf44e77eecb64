#pragma once

#include "app/core/MainWindow.h"

namespace vorpa {

// The length of a wait of `amount` units in milliseconds. Units: 0 milliseconds, 1 seconds,
// 2 minutes, 3 hours; any other value is that many milliseconds per unit. Computed in double
// precision and truncated; never negative, saturating at the largest long long.
long long waitMilliseconds(long long amount, int unit = 0);

// Waits `amount` units (see waitMilliseconds) while the window keeps working: it sleeps and
// dispatches window input as it arrives. False when the window was closed.
bool responsiveWait(MainWindow& window, long long amount, int unit = 0);

}  // namespace vorpa
