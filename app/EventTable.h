#pragma once

// Which operation each control event runs.

#include <functional>
#include <optional>
#include <vector>

#include "app/AppState.h"
#include "app/ControlId.h"
#include "app/MainWindow.h"

namespace vorpa {

enum class ControlEvent {
    Clicked,       // a button's click
    ItemSelected,  // the user accepted an item of 组合框1
    Pressed,       // left mouse button down on 标签3
};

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
