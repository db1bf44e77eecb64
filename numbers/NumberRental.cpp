#include "numbers/NumberRental.h"

#include "service/FormBody.h"
#include "state/StatusMessage.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {

std::string requestNumber(AppState& state, std::string_view projectId) {
    FormBody body("getMobilenum");
    withLogin(body.field("pid", projectId), state.login());
    const ServiceReply reply =
        state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse);
    const int bar = text::find(reply.text, "|");
    if (bar == -1) {
        // A result keyword or a failed exchange: shown as it is, the current number stays.
        return std::string(text::untilNul(reply.text));
    }
    state.setCurrentNumber(text::left(reply.text, bar - 1));
    return state.currentNumber();
}

void getNumber(AppState& state, MainWindow& window) {
    const std::string projectId = window.editText(ControlId::编辑框_项目ID);
    window.setEditText(ControlId::编辑框_手机号码, requestNumber(state, projectId));
    if (window.isChecked(ControlId::选择框_自动复制手机号)) {
        // The outcome of the copy is not reported; the message follows the user's choice.
        window.copyToClipboard(window.editText(ControlId::编辑框_手机号码));
        showStatus(window, "手机号已自动复制到剪贴板");
    }
    showResultMessage(window, window.editText(ControlId::编辑框_手机号码));
}

std::string requestReceivingList(AppState& state, std::string_view projectId) {
    FormBody body("getRecvingInfo");
    withLogin(body.field("pid", projectId), state.login());
    return state.request(ClientName::Action, body.text(), ReplyKeeping::AsLastResponse).text;
}

void showReceivingList(AppState& state, MainWindow& window) {
    // The list covers every project, whatever the project ID box holds.
    window.setEditText(ControlId::编辑框_短信内容, requestReceivingList(state, "0"));
    showResultMessage(window, window.editText(ControlId::编辑框_短信内容));
}

}  // namespace vorpa
