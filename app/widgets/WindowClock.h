#pragma once

// The clock a window reads "now" and "today" from: the program's, handed in through the
// window's options, else (a window made on its own) the system's. Days are local days, as the
// windows' date boxes show them.

#include <QDate>
#include <cstdint>

#include "util/Clock.h"

namespace vorpa {

class WindowClock {
  public:
    // `given` outlives the window; null: the system's clock.
    explicit WindowClock(const Clock* given) : given_(given) {}
    WindowClock(const WindowClock&) = delete;
    WindowClock& operator=(const WindowClock&) = delete;

    const Clock& clock() const { return given_ != nullptr ? *given_ : system_; }
    std::int64_t wallMs() const { return clock().wallMs(); }
    // The local date at the clock's wall time.
    QDate today() const;
    // The local time zone's offset from UTC at the clock's wall time, in milliseconds.
    std::int64_t localOffsetMs() const;

  private:
    const Clock* given_;
    SystemClock system_;
};

}  // namespace vorpa
