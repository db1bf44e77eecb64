#pragma once

// The program as main() puts it together, for tests that drive the real window: the
// program-wide state, and a shown main window whose control events run the operations of the
// event table, its requests waited for by the program's exchange waiter. Header-only: include it
// from tests that link the main window and the program library (vorpa_mainwindow,
// vorpa_program).

#include <memory>
#include <utility>

#include "app/events/EventTable.h"
#include "app/mainwindow/QtMainWindow.h"
#include "app/program/QtExchangeWaiter.h"
#include "state/AppState.h"

namespace vorpa::testing {

struct WiredProgram {
    explicit WiredProgram(AppSettings settings)
        : state(std::move(settings)),
          window(std::make_unique<QtMainWindow>()),
          waiter(std::make_unique<QtExchangeWaiter>(*window)) {
        window->setEventHandler(
            [this](ControlId id, ControlEvent event) { dispatchEvent(state, *window, id, event); });
        state.setExchangeWaiter(waiter.get());
        window->show();
        window->activateWindow();
    }

    // A test may have destroyed the window; the waiter ends its exchanges either way.
    ~WiredProgram() {
        waiter->endExchanges();
        state.setExchangeWaiter(nullptr);
    }
    WiredProgram(const WiredProgram&) = delete;
    WiredProgram& operator=(const WiredProgram&) = delete;

    AppState state;
    std::unique_ptr<QtMainWindow> window;
    std::unique_ptr<QtExchangeWaiter> waiter;
};

}  // namespace vorpa::testing
