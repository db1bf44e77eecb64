#pragma once

// What runs the number board: its one timer. The board holds no thread and no timer of its own;
// a desktop driver puts a single-shot timer of its event loop behind armTimer, the command line
// sleeps until the time asked for, and tests move a clock of their own. The times are the
// steady time of the program's clock (AppState::clock), which the board reads too.

#include <cstdint>
#include <optional>

namespace vorpa {

class BoardDriver {
  public:
    virtual ~BoardDriver() = default;

    // The board wants NumberBoard::wake() called at `steadyMs` (at once when that has passed),
    // replacing any time asked for before; nothing: no call wanted.
    virtual void armTimer(std::optional<std::int64_t> steadyMs) = 0;
};

}  // namespace vorpa
