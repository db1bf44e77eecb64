#pragma once

// The program's one clock. Every time a user sees or the history keeps is read from the clock
// handed in (the program-wide state holds the one in use), never from the system directly, so
// that a row, its record and what a window shows come from one reading, and tests set the time
// by handing in a clock of their own.

#include <cstdint>

namespace vorpa {

class Clock {
  public:
    virtual ~Clock() = default;

    // The wall time in milliseconds since the Unix epoch: what rows show and the history keeps.
    virtual std::int64_t wallMs() const = 0;
    // A monotonic time in milliseconds from an arbitrary start: what waits and timeouts run on.
    virtual std::int64_t steadyMs() const = 0;
};

// The system's clocks (system_clock and steady_clock).
class SystemClock final : public Clock {
  public:
    std::int64_t wallMs() const override;
    std::int64_t steadyMs() const override;
};

}  // namespace vorpa
