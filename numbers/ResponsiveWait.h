#pragma once

#include "seam/MainWindow.h"

namespace vorpa {

// The unit of a wait's amount. Any other value is that many milliseconds per unit.
enum class WaitUnit : int { Milliseconds = 0, Seconds = 1, Minutes = 2, Hours = 3 };

// The length of a wait of `amount` units in milliseconds. Computed in double precision and
// truncated; never negative, saturating at the largest long long.
long long waitMilliseconds(long long amount, WaitUnit unit = WaitUnit::Milliseconds);

// Waits `amount` units (see waitMilliseconds) while the window keeps working: it sleeps and
// dispatches window input as it arrives. False when the window was closed.
bool responsiveWait(MainWindow& window, long long amount, WaitUnit unit = WaitUnit::Milliseconds);

}  // namespace vorpa
