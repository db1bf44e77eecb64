#pragma once

#include "app/events/FailedExchangeReport.h"
#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// Once the handler has ended: when a record it made could not be saved, and the user has not
// been told since the last record that could, the message part adds "历史记录未能保存" after
// what the handler showed; a notice about the history itself (its file moved aside, say) is
// added the same way, once. The action's own message always stays.
void reportHistory(AppState& state, MainWindow& window, const StatusBeforeEvent& before);

}  // namespace vorpa
