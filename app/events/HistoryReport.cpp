#include "app/events/HistoryReport.h"

#include <string>

#include "history/HistoryStore.h"
#include "seam/WindowRules.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

void addToMessage(MainWindow& window, const std::string& utf8) {
    const std::string now = window.statusText(window_rules::kMessagePart);
    window.setStatusText(window_rules::kMessagePart,
                         now.empty() ? utf8ToLocal(utf8) : now + utf8ToLocal("；" + utf8));
}

}  // namespace

void reportHistory(AppState& state, MainWindow& window, const StatusBeforeEvent& before) {
    if (!window.isOpen()) {
        return;
    }
    UnsavedHistory& unsaved = state.unsavedHistory;
    if (unsaved.count != before.unsavedRecords && !unsaved.told) {
        unsaved.told = true;
        addToMessage(window, historySaveFailedMessage());
    }
    if (const std::string notice = state.history().takeNotice(false); !notice.empty()) {
        addToMessage(window, notice);
    }
}

}  // namespace vorpa
