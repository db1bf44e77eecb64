#pragma once

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// 按钮_获取短信: ask for the current number's SMS every few seconds (AppState::pollWaitMs)
// until it has arrived, at most kCodePollMaxRequests times (protocol/CodeReply.h has the rule),
// showing "等待短信 3/37" in the status bar meanwhile. The moment a reply that is an SMS lands
// in the SMS box, the progress goes and the SMS is announced on the desktop
// (numbers/SmsArrival.h); the polling itself still ends at the test after the next wait. Ends
// at once, without touching the window again, when the window is closed during a wait.
void pollVerificationCode(AppState& state, MainWindow& window);

}  // namespace vorpa
