#include "numbers/NumberRental.h"

#include <string>

#include "actions/NumberActions.h"
#include "status/StatusMessage.h"

namespace vorpa {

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

void showReceivingList(AppState& state, MainWindow& window) {
    // The list covers every project, whatever the project ID box holds.
    window.setEditText(ControlId::编辑框_短信内容, requestReceivingList(state, "0"));
    showResultMessage(window, window.editText(ControlId::编辑框_短信内容));
}

}  // namespace vorpa
