#pragma once

// Which operation each control event runs.

#include <functional>
#include <optional>
#include <vector>

#include "seam/ControlEvent.h"
#include "seam/ControlId.h"
#include "seam/MainWindow.h"
#include "state/AppState.h"

namespace vorpa {

struct EventBinding {
    ControlId control;
    ControlEvent event;
    void (*operation)(AppState&, MainWindow&);
};

// Every binding of the window; the window itself and all other controls have none.
const std::vector<EventBinding>& eventTable();

// Runs the operation bound to the event, if any. Returns whether one ran.
bool dispatchEvent(AppState& state, MainWindow& window, ControlId control, ControlEvent event);

}  // namespace vorpa
