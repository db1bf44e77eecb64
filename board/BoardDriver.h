#pragma once

// What runs the number board: its clocks and its one timer. The board holds no thread and no
// timer of its own; a desktop driver puts a single-shot timer of its event loop behind
// armTimer, the command line sleeps until the time asked for, and tests move a fake clock.

#include <cstdint>
#include <optional>

namespace vorpa {

class BoardDriver {
  public:
    virtual ~BoardDriver() = default;

    // A monotonic clock in milliseconds: what the schedule runs on.
    virtual std::int64_t steadyMs() const = 0;
    // The wall clock in milliseconds since the Unix epoch: what rows show and the history keeps.
    virtual std::int64_t wallMs() const = 0;

    // The board wants NumberBoard::wake() called at `steadyMs` (at once when that has passed),
    // replacing any time asked for before; nothing: no call wanted.
    virtual void armTimer(std::optional<std::int64_t> steadyMs) = 0;
};

}  // namespace vorpa
