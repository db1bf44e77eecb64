#include "account/Login.h"

#include "projects/ProjectList.h"
#include "service/FormBody.h"
#include "util/Encoding.h"
#include "util/RegexMatcher.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// A login counts as accepted only when a whole answer arrived without an error status, holds no
// "login_error" and has the "user id|token" form. Anything else would leave the program
// "logged in" with an error page, an empty text or a token cut short.
bool isAcceptedLoginReply(bool completed, const std::string& reply, long status) {
    if (!completed || status == 0 || status >= 400 || text::untilNul(reply).empty()) {
        return false;
    }
    return text::find(reply, "login_error") == -1 && text::find(reply, "|") != -1;
}

}  // namespace

bool login(AppState& state, std::string_view userId, std::string_view password) {
    const auto body = FormBody("loginIn").field("uid", userId).field("pwd", password);
    state.requestAction(body.text());
    const ServiceClient& client = state.actionClient();
    if (!isAcceptedLoginReply(client.completed(), state.lastResponse, client.statusCode())) {
        return false;
    }
    const std::string separator = std::string(text::untilNul(userId)) + "|";
    state.login.token = text::replace(state.lastResponse, separator, "");
    state.login.userId = text::left(state.lastResponse, text::find(state.lastResponse, "|") - 1);
    return true;
}

void onLoginClicked(AppState& state, MainWindow& window) {
    RegexMatcher matcher;  // serves this one run of the handler
    const std::string userId = window.editText(ControlId::编辑框_用户名);
    const std::string password = window.editText(ControlId::编辑框_密码);
    if (login(state, userId, password)) {
        loadProjectList(state, window, matcher);
        window.showMessage(utf8ToLocal("登陆成功"));
    } else {
        window.showMessage(utf8ToLocal("登陆失败"));
    }
}

}  // namespace vorpa
