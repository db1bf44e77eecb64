#include "numbers/CodePolling.h"

#include <utility>

#include "numbers/SmsArrival.h"
#include "seam/WindowRules.h"
#include "service/FormBody.h"
#include "service/ResultKeywordSearch.h"
#include "service/ServiceEndpoint.h"
#include "state/HistoryRecording.h"
#include "state/StatusMessage.h"
#include "util/Encoding.h"
#include "util/Text.h"
#include "util/VerificationCode.h"

namespace vorpa {
namespace {

// An SMS goes to the history with its code and what the same reply did to the number (given
// back, or kept for the next project); a refusal as the outcome; "not_receive" and a failed
// exchange record nothing.
void recordCodeReply(AppState& state, const ServiceReply& reply, bool hold,
                     std::string_view nextProjectId) {
    if (isFailedExchange(reply) || isAwaitingSms(reply.text)) {
        return;
    }
    HistoryEvent event = historyEvent(state, hold ? HistoryKind::Hold : HistoryKind::Sms);
    event.number = localToUtf8(state.currentNumber());
    if (hold) {
        event.projectId = localToUtf8(nextProjectId);
        event.price = state.projectPrices().priceOf(nextProjectId);
    }
    if (findResultKeywordInUtf8(reply.text)) {
        event.outcome = refusalOutcome(reply.text);
    } else {
        event.kind = HistoryKind::Sms;
        event.sms = replyTextForHistory(reply.text);
        event.code = findVerificationCode(utf8ToLocal(event.sms), state.currentNumber());
        event.outcome = hold ? kOutcomeHeld : kOutcomeReleased;
    }
    state.history().record(event);
}

}  // namespace

bool isAwaitingSms(std::string_view reply) {
    return text::equal(reply, "not_receive");
}

std::string codePollingProgress(int request, int maxRequests) {
    return "等待短信 " + std::to_string(request) + "/" + std::to_string(maxRequests);
}

std::string codeRequestBody(const LoginState& login, std::string_view number, AfterCode after,
                            std::string_view projectId) {
    const bool hold = after == AfterCode::Hold;
    FormBody body(hold ? "getVcodeAndHoldMobilenum" : "getVcodeAndReleaseMobile");
    withLogin(body.field("mobile", number), login);
    if (hold) {
        body.field("next_pid", projectId);
    }
    return body.field("author_uid", ServiceEndpoint::kReferrerAccount).text();
}

std::string requestCode(AppState& state, AfterCode after, std::string_view projectId) {
    const std::string body =
        codeRequestBody(state.login(), state.currentNumber(), after, projectId);
    // The code reply stays with the polling; lastResponse is not involved.
    ServiceReply reply = state.request(ClientName::Action, body, ReplyKeeping::ToItself);
    recordCodeReply(state, reply, after == AfterCode::Hold, projectId);
    return std::move(reply.text);
}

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
        reply = utf8ToLocal(requestCode(state, after, projectId));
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
