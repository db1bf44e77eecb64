#include "numbers/NumberRental.h"

#include "service/FormBody.h"
#include "state/HistoryRecording.h"
#include "state/StatusMessage.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {

namespace {

void recordRental(AppState& state, const ServiceReply& reply, std::string_view projectId,
                  std::string_view projectTitle, bool rented) {
    if (isFailedExchange(reply)) {
        return;  // whether a number was rented is unknown
    }
    HistoryEvent event = historyEvent(state, HistoryKind::Rental);
    event.projectId = localToUtf8(projectId);
    event.projectTitle = localToUtf8(projectTitle);
    event.price = state.projectPrices().priceOf(projectId);
    if (rented) {
        event.number = localToUtf8(state.currentNumber());
    } else {
        event.outcome = refusalOutcome(reply.text);
    }
    state.history().record(event);
}

}  // namespace

std::string numberRequestBody(const LoginState& login, std::string_view projectId) {
    FormBody body("getMobilenum");
    return withLogin(body.field("pid", projectId), login).text();
}

std::optional<std::string> rentedNumberIn(std::string_view reply) {
    const int bar = text::find(reply, "|");
    if (bar == -1) {
        return std::nullopt;
    }
    return text::left(reply, bar - 1);
}

std::string requestNumber(AppState& state, std::string_view projectId,
                          std::string_view projectTitle) {
    const ServiceReply reply =
        state.request(ClientName::Action, numberRequestBody(state.login(), projectId),
                      ReplyKeeping::AsLastResponse);
    std::optional<std::string> number = rentedNumberIn(reply.text);
    if (!number) {
        // A result keyword or a failed exchange: shown as it is, the current number stays.
        recordRental(state, reply, projectId, projectTitle, false);
        return std::string(text::untilNul(reply.text));
    }
    state.setCurrentNumber(std::move(*number));
    recordRental(state, reply, projectId, projectTitle, true);
    return state.currentNumber();
}

void getNumber(AppState& state, MainWindow& window) {
    const std::string projectId = window.editText(ControlId::编辑框_项目ID);
    // The title the project table shows for the ID, for the history.
    const int row = window.lastTableRowWith(0, projectId);
    const std::string title = row >= 0 ? window.tableCell(row, 1) : std::string();
    window.setEditText(ControlId::编辑框_手机号码, requestNumber(state, projectId, title));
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
