#include "app/events/FailedExchangeReport.h"

#include "seam/WindowRules.h"
#include "util/Encoding.h"

namespace vorpa {

StatusBeforeEvent noteStatusBeforeEvent(const AppState& state, const MainWindow& window) {
    return {window.statusText(window_rules::kMessagePart), state.failedExchanges.count,
            state.unsavedHistory.count};
}

void reportFailedExchange(AppState& state, MainWindow& window, const StatusBeforeEvent& before) {
    FailedExchanges& failed = state.failedExchanges;
    // Nothing failed during this handler, or a handler nested in it has already told.
    if (failed.count == before.failures || failed.reported == failed.count) {
        return;
    }
    failed.reported = failed.count;
    const std::string reason = describeFailure(failed.last);
    if (reason.empty() || !window.isOpen()) {
        return;
    }
    const std::string now = window.statusText(window_rules::kMessagePart);
    // A message the handler wrote itself stays in front; an older one is replaced.
    const bool handlerWrote = !now.empty() && now != before.message;
    window.setStatusText(window_rules::kMessagePart,
                         handlerWrote ? now + utf8ToLocal("；") + reason : reason);
}

}  // namespace vorpa
