#include "numbers/NumberRelease.h"

#include "numbers/ReplyNumber.h"
#include "service/FormBody.h"
#include "state/StatusMessage.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
// Each action has its own field order; the service sees them exactly as built here.

std::string releaseAllBody(const LoginState& login) {
    FormBody body("cancelSMSRecvAll");
    return withLogin(body, login, LoginFieldOrder::TokenThenUid).text();
}

std::string releaseBody(const LoginState& login, std::string_view number) {
    FormBody body("cancelSMSRecv");
    return withLogin(body.field("mobile", number), login, LoginFieldOrder::TokenThenUid).text();
}

std::string blacklistBody(const LoginState& login, std::string_view projectId,
                          std::string_view number) {
    FormBody body("addIgnoreList");
    return withLogin(body.field("pid", projectId).field("mobiles", number), login).text();
}

bool isReleasedReply(std::string_view reply) {
    return text::equal(reply, "1");
}

bool isBlacklistedReply(std::string_view reply) {
    return readReplyNumber(reply) != 0;
}

bool requestReleaseAll(AppState& state) {
    return isReleasedReply(state
                               .request(ClientName::Action, releaseAllBody(state.login()),
                                        ReplyKeeping::AsLastResponse)
                               .text);
}

bool requestRelease(AppState& state) {
    const std::string body = releaseBody(state.login(), state.currentNumber());
    return isReleasedReply(
        state.request(ClientName::Action, body, ReplyKeeping::AsLastResponse).text);
}

std::int32_t requestBlacklist(AppState& state, std::string_view projectId) {
    const std::string body = blacklistBody(state.login(), projectId, state.currentNumber());
    return readReplyNumber(
        state.request(ClientName::Action, body, ReplyKeeping::AsLastResponse).text);
}

std::int32_t requestClearBlacklist(AppState& state, std::string_view projectId) {
    FormBody body("clearIgnoreList");
    withLogin(body.field("pid", projectId), state.login());
    return readReplyNumber(
        state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse).text);
}

void releaseAllNumbers(AppState& state, MainWindow& window) {
    showStatus(window, requestReleaseAll(state) ? "已成功释放所有号码" : kNothingToReleaseMessage);
    window.setEditText(ControlId::编辑框_手机号码, "");
}

void releaseNumber(AppState& state, MainWindow& window) {
    showStatus(window, requestRelease(state) ? "当前号码已成功释放" : kNothingToReleaseMessage);
    window.setEditText(ControlId::编辑框_手机号码, "");
}

void blacklistNumber(AppState& state, MainWindow& window) {
    const std::string projectId = window.editText(ControlId::编辑框_项目ID);
    if (requestBlacklist(state, projectId) != 0) {
        showStatus(window, "加黑成功");
        window.setEditText(ControlId::编辑框_手机号码, "");
    } else {
        showStatus(window, "加黑失败");
    }
}

void clearBlacklist(AppState& state, MainWindow& window) {
    const std::string projectId = window.editText(ControlId::编辑框_项目ID);
    showStatus(window, requestClearBlacklist(state, projectId) > 0 ? "清空成功" : "清空失败");
}

}  // namespace vorpa
