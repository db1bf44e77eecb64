#include "account/AccountOperations.h"

#include "account/TextBetween.h"
#include "seam/WindowRules.h"
#include "service/FormBody.h"
#include "state/HistoryRecording.h"
#include "state/StatusMessage.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {

std::string balanceRequestBody(const LoginState& login) {
    FormBody body("getUserInfo");
    return withLogin(body, login).text();
}

std::string balanceInReply(std::string_view reply) {
    return textBetween(utf8ToLocal(reply), "<strong>", "</strong>");
}

std::string requestBalance(AppState& state) {
    return balanceInReply(state
                              .request(ClientName::Action, balanceRequestBody(state.login()),
                                       ReplyKeeping::AsLastResponse)
                              .text);
}

bool requestDownlineCheck(AppState& state, std::string_view account) {
    const auto body =
        FormBody("checkUserRefer").field("u", account).field("r_u", state.login().userId);
    return text::equal(
        state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse).text, "1");
}

bool requestTransfer(AppState& state, std::string_view amount, std::string_view account) {
    FormBody body("transfer");
    withLogin(body, state.login()).field("transfer_amount", amount).field("transfer_uid", account);
    const ServiceReply reply =
        state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse);
    const bool transferred = text::equal(reply.text, "1");
    if (!isFailedExchange(reply)) {
        HistoryEvent event = historyEvent(state, HistoryKind::Transfer);
        event.peer = localToUtf8(account);
        event.amount = localToUtf8(amount);
        event.outcome = transferred ? std::string(kOutcomeOk) : refusalOutcome(reply.text);
        state.history().record(event);
    }
    return transferred;
}

void showBalance(AppState& state, MainWindow& window) {
    // Whatever the reply holds, the box is shown: an empty amount when the markers are missing.
    const std::string amount = requestBalance(state);
    window.showMessage(utf8ToLocal("当前余额为:") + amount + utf8ToLocal("元"));
}

void checkDownline(AppState& state, MainWindow& window) {
    const std::string account = window.editText(ControlId::编辑框_对方账号);
    const bool isDownline = requestDownlineCheck(state, account);
    showStatus(window, isDownline ? "对方是你的下线" : "对方不是你的下线");
}

void transferBalance(AppState& state, MainWindow& window) {
    const std::string amount = window.editText(ControlId::编辑框_转帐金额);
    const std::string account = window.editText(ControlId::编辑框_对方账号);
    const bool transferred = requestTransfer(state, amount, account);
    showStatus(window, transferred ? "恭喜你转帐成功" : "转帐失败");
}

void openRegistrationPage(AppState& state, MainWindow& window) {
    // Empty for a base URL that is not http or https: such a URL never reaches the desktop.
    const std::string url = state.endpoint().registrationUrl();
    if (url.empty() || window.openUrl(url)) {
        return;
    }
    // No browser: the user still gets the address, to open it by other means.
    const bool copied = window.copyToClipboard(url);
    window.setStatusText(
        window_rules::kMessagePart,
        utf8ToLocal(copied ? "未能打开浏览器，已复制：" : "未能打开浏览器，请访问：") + url);
}

}  // namespace vorpa
