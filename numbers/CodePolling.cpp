#include "numbers/CodePolling.h"

#include "service/FormBody.h"
#include "service/PostAction.h"
#include "service/ResultKeywords.h"
#include "service/ServiceEndpoint.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// The reply that means "no SMS yet, ask again"; it must fill the whole box.
constexpr std::string_view kNotReceived = "not_receive";
// One click asks at most this often; there is no wait after the last request.
constexpr int kMaxRequests = 37;

}  // namespace

std::string requestCode(AppState& state, bool hold, std::string_view projectId) {
    const LoginState& login = state.login;
    FormBody body(hold ? "getVcodeAndHoldMobilenum" : "getVcodeAndReleaseMobile");
    body.field("mobile", state.currentNumber)
        .field("uid", login.userId)
        .field("token", login.token);
    if (hold) {
        body.field("next_pid", projectId);
    }
    body.field("author_uid", ServiceEndpoint::kReferrerAccount);
    // The code reply stays with the polling; lastResponse is not involved.
    return postAction(state.actionClient(), state.endpoint(), body.text());
}

void pollVerificationCode(AppState& state, MainWindow& window) {
    // Read once: ticking the box during the polling does not change this click.
    const bool hold = window.isChecked(ControlId::选择框_接第二条);
    for (int requests = 1;; ++requests) {
        // The project ID box and currentNumber are read afresh for every request, since a
        // command run during the wait may have changed either.
        const std::string projectId = hold ? window.editText(ControlId::编辑框_项目ID) : "";
        const std::string reply = requestCode(state, hold, projectId);
        window.setEditText(ControlId::编辑框_短信内容, utf8ToLocal(reply));
        if (requests >= kMaxRequests) {
            break;
        }
        if (!responsiveWait(window, state.pollWaitMs())) {
            return;  // the window is gone: no further request, no control touched
        }
        if (!text::equal(window.editText(ControlId::编辑框_短信内容), kNotReceived)) {
            break;
        }
    }
    showResultMessage(window, window.editText(ControlId::编辑框_短信内容));
}

}  // namespace vorpa
