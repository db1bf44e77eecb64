#pragma once

#include <string>

#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

// What an event handler left in the status bar's message part, and how many exchanges had
// failed, when it started.
struct StatusBeforeEvent {
    std::string message;
    unsigned long failures = 0;
    unsigned long unsavedRecords = 0;  // AppState::unsavedHistory.count
};

StatusBeforeEvent noteStatusBeforeEvent(const AppState& state, const MainWindow& window);

// Once the handler has ended: when one of its exchanges failed, the message part says why
// (for example "无法连接服务 127.0.0.1:9（连接被拒绝）"), after the handler's own message
// if it wrote one. Message boxes and everything else the handler showed stay as they are.
void reportFailedExchange(AppState& state, MainWindow& window, const StatusBeforeEvent& before);

}  // namespace vorpa
