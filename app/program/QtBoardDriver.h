#pragma once

// The number board's clocks and its one timer on the Qt event loop: a single-shot QTimer is
// armed for the time the board asks for and calls the wake function then. Nothing ticks while
// the board has nothing due.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "board/BoardDriver.h"

namespace vorpa {

class QtBoardDriver : public BoardDriver {
  public:
    QtBoardDriver();

    // What runs when the time asked for has come: the board's wake().
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

    std::int64_t steadyMs() const override;
    std::int64_t wallMs() const override;
    void armTimer(std::optional<std::int64_t> steadyMs) override;

    // Whether a wake is asked for (for tests and benchmarks).
    bool armed() const { return timer_.isActive(); }

  private:
    QTimer timer_;
    std::function<void()> wake_;
};

}  // namespace vorpa
