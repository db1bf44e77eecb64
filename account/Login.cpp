#include "account/Login.h"

#include <optional>

#include "projects/ProjectList.h"
#include "service/FormBody.h"
#include "state/HistoryRecording.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// A login counts as accepted only when a whole answer arrived without an error status, holds no
// "login_error" and has the "user id|token" form. Anything else would leave the program
// "logged in" with an error page, an empty text or a token cut short.
bool isAcceptedLoginReply(const ServiceReply& reply) {
    if (!reply.completed || reply.status == 0 || reply.status >= 400 ||
        text::untilNul(reply.text).empty()) {
        return false;
    }
    return text::find(reply.text, "login_error") == -1 && text::find(reply.text, "|") != -1;
}

}  // namespace

bool login(AppState& state, std::string_view userId, std::string_view password) {
    const auto body = FormBody("loginIn").field("uid", userId).field("pwd", password);
    const ServiceReply reply =
        state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse);
    if (!isAcceptedLoginReply(reply)) {
        return false;
    }
    const std::string separator = std::string(text::untilNul(userId)) + "|";
    state.acceptLogin({.userId = text::left(reply.text, text::find(reply.text, "|") - 1),
                       .token = text::replace(reply.text, separator, "")});
    // The account and where it logged in; never the password or the token.
    HistoryEvent event = historyEvent(state, HistoryKind::Login);
    event.service = state.endpoint().baseUrl();
    state.history().record(event);
    return true;
}

void onLoginClicked(AppState& state, MainWindow& window) {
    RegexMatcher matcher;  // serves this one run of the handler
    const std::string userId = window.editText(ControlId::编辑框_用户名);
    // A password changed on its way out ("?" for what GBK lacks) would be a different one.
    const std::optional<std::string> password = window.exactEditText(ControlId::编辑框_密码);
    if (!password) {
        window.showMessage(utf8ToLocal(kPasswordNotLocalMessage));
        return;
    }
    if (login(state, userId, *password)) {
        loadProjectList(state, window, matcher);
        window.showMessage(utf8ToLocal("登陆成功"));
    } else {
        window.showMessage(utf8ToLocal("登陆失败"));
    }
}

}  // namespace vorpa
