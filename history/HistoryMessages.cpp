// What the user is told about the history file, in the desktop's Chinese or in English.

#include "history/HistoryStore.h"

namespace vorpa {
namespace {

// The part after the last slash. A path without a slash comes back whole, and "/a/b.db" gives
// "b.db".
std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names what stopped the history from opening, as a clause that historyOpenMessage puts after its
// own lead-in. A privacy fault speaks of r.faultPath, the place that failed the check, which need
// not be the history file itself.
std::string faultText(const HistoryOpenResult& r, bool english) {
    switch (r.fault) {
        case PrivacyFault::NotOwnedByUser:
            return english ? r.faultPath + " belongs to another user"
                           : r.faultPath + " 属于其他用户";
        case PrivacyFault::OpenToOthers:
            return english ? r.faultPath + " is open to other users (chmod go= it)"
                           : r.faultPath + " 允许其他用户访问（请执行 chmod go= 收回权限）";
        case PrivacyFault::NotAFolder:
            return english ? r.faultPath + " is not a folder" : r.faultPath + " 不是文件夹";
        case PrivacyFault::NotARegularFile:
            return english ? r.faultPath + " is not a regular file" : r.faultPath + " 不是普通文件";
        case PrivacyFault::CannotMake:
            return english ? r.faultPath + " cannot be made" : r.faultPath + " 无法创建";
        // Not a matter of privacy: leaves the switch for the general text below, which is the same
        // in both languages.
        case PrivacyFault::None:
            break;
    }
    // The detail goes in brackets only when there is one, so that no empty pair is shown.
    return r.detail.empty() ? r.path : r.path + " (" + r.detail + ")";
}

}  // namespace

// An empty result means there is nothing to tell, so a caller can test for that instead of the
// state.
std::string historyOpenMessage(const HistoryOpenResult& r, bool english) {
    switch (r.state) {
        case HistoryOpenState::Ready:
            return {};
        case HistoryOpenState::ReadOnly:
            return english ? "The history " + r.path +
                                 " was written by a newer version: it is shown but not added to"
                           : "历史记录 " + r.path + " 来自更新的版本：只能查看，不再记录";
        case HistoryOpenState::MovedAside:
            // The status bar is narrow: the Chinese text names the kept file without its folder,
            // which is the history's own.
            return english ? "The history file was damaged or not a history; it was kept as " +
                                 r.brokenPath + " and a new history begun"
                           : "历史记录文件已损坏，已另存为 " + fileName(r.brokenPath) +
                                 "，新的历史记录已开始";
        // The language is passed on as a constant, so that lead-in and reason always match.
        case HistoryOpenState::Unavailable:
            return english ? "The history is not recorded: " + faultText(r, true)
                           : "历史记录无法保存：" + faultText(r, false);
    }
    // Reached only by a state without a case above.
    return {};
}

std::string historySaveFailedMessage(bool english) {
    return english ? "the history could not be saved" : "历史记录未能保存";
}

}  // namespace vorpa
