#include "numbers/NumberRelease.h"

#include <string>

#include "actions/NumberActions.h"
#include "protocol/ReleaseReply.h"
#include "status/StatusMessage.h"

namespace vorpa {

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
