#include "app/program/QtBoardDriver.h"

#include <algorithm>
#include <limits>

namespace vorpa {

QtBoardDriver::QtBoardDriver(const Clock& clock) : clock_(clock) {
    timer_.setSingleShot(true);
    // The board spaces its requests a fraction of a second apart; a coarse timer may be late
    // by 5 % of the wait, which would bunch them up.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (wake_) {
            wake_();
        }
    });
}

void QtBoardDriver::armTimer(std::optional<std::int64_t> at) {
    if (!at) {
        timer_.stop();
        return;
    }
    const std::int64_t wait =
        std::clamp<std::int64_t>(*at - clock_.steadyMs(), 0, std::numeric_limits<int>::max());
    // From the event loop even when the time has passed: the board is never woken inside its
    // own call.
    timer_.start(static_cast<int>(wait));
}

}  // namespace vorpa
