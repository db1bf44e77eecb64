#pragma once

// The number board's one timer on the Qt event loop: a single-shot QTimer is armed for the time
// the board asks for (on the steady time of the program's clock) and calls the wake function
// then. Nothing ticks while the board has nothing due.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "board/BoardDriver.h"
#include "util/Clock.h"

namespace vorpa {

class QtBoardDriver : public BoardDriver {
  public:
    // `clock` (the program's) outlives the driver.
    explicit QtBoardDriver(const Clock& clock);

    // What runs when the time asked for has come: the board's wake().
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

    void armTimer(std::optional<std::int64_t> steadyMs) override;

    // Whether a wake is asked for (for tests and benchmarks).
    bool armed() const { return timer_.isActive(); }

  private:
    const Clock& clock_;
    QTimer timer_;
    std::function<void()> wake_;
};

}  // namespace vorpa
