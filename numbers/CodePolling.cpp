#include "numbers/CodePolling.h"

#include <string>

#include "actions/NumberActions.h"
#include "numbers/ResponsiveWait.h"
#include "numbers/SmsArrival.h"
#include "protocol/CodeReply.h"
#include "seam/WindowRules.h"
#include "status/StatusMessage.h"
#include "util/Encoding.h"

namespace vorpa {

void pollVerificationCode(AppState& state, MainWindow& window) {
    // Read once: ticking the box during the polling does not change this click.
    const AfterCode after =
        window.isChecked(ControlId::选择框_接第二条) ? AfterCode::Hold : AfterCode::Release;
    std::string progress;
    std::string number;
    std::string reply;
    for (int requests = 1;; ++requests) {
        progress = utf8ToLocal(codePollingProgress(requests));
        window.setStatusText(window_rules::kMessagePart, progress);
        // The project ID box and currentNumber are read afresh for every request, since a
        // command run during the wait may have changed either.
        const std::string projectId =
            after == AfterCode::Hold ? window.editText(ControlId::编辑框_项目ID) : "";
        number = state.currentNumber();
        reply = utf8ToLocal(requestCode(state, after, projectId, requests));
        window.setEditText(ControlId::编辑框_短信内容, reply);
        if (isArrivedSms(reply)) {
            // The SMS is in the box: no more "waiting", and the user hears of it at once, not
            // after the wait that still follows.
            if (window.statusText(window_rules::kMessagePart) == progress) {
                window.setStatusText(window_rules::kMessagePart, "");
            }
            announceArrivedSms(state, window, number, reply);
        }
        if (requests >= kCodePollMaxRequests) {
            break;
        }
        if (!responsiveWait(window, state.pollWaitMs())) {
            return;  // the window is gone: no further request, no control touched
        }
        if (!isAwaitingSms(window.editText(ControlId::编辑框_短信内容))) {
            break;
        }
    }
    showResultMessage(window, window.editText(ControlId::编辑框_短信内容));
    // Without a keyword message the progress goes, unless a command run during the last wait
    // has put a message of its own there.
    if (window.statusText(window_rules::kMessagePart) == progress) {
        window.setStatusText(window_rules::kMessagePart, "");
    }
}

}  // namespace vorpa
