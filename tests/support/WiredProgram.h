#pragma once

// The program as main() puts it together, for tests that drive the real window: the
// program-wide state, and a shown main window whose control events run the operations of the
// event table. Header-only: include it from tests that link the main window (vorpa_mainwindow).

#include <memory>
#include <utility>

#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "state/AppState.h"

namespace vorpa::testing {

struct WiredProgram {
    explicit WiredProgram(AppSettings settings)
        : state(std::move(settings)), window(std::make_unique<QtMainWindow>()) {
        window->setEventHandler(
            [this](ControlId id, ControlEvent event) { dispatchEvent(state, *window, id, event); });
        state.setExchangeWaiter(window.get());
        window->show();
        window->activateWindow();
    }

    ~WiredProgram() {
        if (window) {  // a test may have destroyed it, which ends its exchanges too
            window->endExchanges();
        }
        state.setExchangeWaiter(nullptr);
    }
    WiredProgram(const WiredProgram&) = delete;
    WiredProgram& operator=(const WiredProgram&) = delete;

    AppState state;
    std::unique_ptr<QtMainWindow> window;
};

}  // namespace vorpa::testing
