#include "account/AccountOperations.h"

#include <string>

#include "actions/AccountActions.h"
#include "seam/WindowRules.h"
#include "status/StatusMessage.h"
#include "util/Encoding.h"

namespace vorpa {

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
