#pragma once

#include <string>
#include <string_view>

#include "numbers/ResponsiveWait.h"
#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// The polling rule: ask, and while the reply is exactly "not_receive" ask again after a pause
// (AppState::pollWaitMs, in the product kCodePollWaitMs), at most this many times; there is no
// pause after the last request.
inline constexpr int kCodePollMaxRequests = 37;

// Whether a code reply (converted or not: the text is ASCII) asks for another request: it is
// exactly "not_receive", nothing before or after.
bool isAwaitingSms(std::string_view reply);

// "等待短信 3/37" (UTF-8): the progress while request `request` of `maxRequests` is made.
std::string codePollingProgress(int request, int maxRequests = kCodePollMaxRequests);

// 按钮_获取短信: ask for the current number's SMS every few seconds until it has arrived, at
// most 37 times, showing "等待短信 n/37" in the status bar meanwhile. The moment a reply that is
// an SMS lands in the SMS box, the progress goes and the SMS is announced on the desktop
// (numbers/SmsArrival.h); the polling itself still ends at the test after the next wait. Ends at
// once, without touching the window again, when the window is closed during a wait.
void pollVerificationCode(AppState& state, MainWindow& window);

// What becomes of the number once its SMS has been read.
enum class AfterCode {
    Release,  // getVcodeAndReleaseMobile
    Hold,     // getVcodeAndHoldMobilenum: kept for a second SMS under the next project
};

// The body that asks for the SMS of `number`: getVcodeAndReleaseMobile, or
// getVcodeAndHoldMobilenum with `projectId` as next_pid.
std::string codeRequestBody(const LoginState& login, std::string_view number, AfterCode after,
                            std::string_view projectId);

// Sends codeRequestBody for the current number; returns the reply as received.
std::string requestCode(AppState& state, AfterCode after, std::string_view projectId);

}  // namespace vorpa
