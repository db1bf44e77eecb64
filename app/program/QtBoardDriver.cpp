#include "app/program/QtBoardDriver.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <limits>

namespace vorpa {

QtBoardDriver::QtBoardDriver() {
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

std::int64_t QtBoardDriver::steadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t QtBoardDriver::wallMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

void QtBoardDriver::armTimer(std::optional<std::int64_t> at) {
    if (!at) {
        timer_.stop();
        return;
    }
    const std::int64_t wait =
        std::clamp<std::int64_t>(*at - steadyMs(), 0, std::numeric_limits<int>::max());
    // From the event loop even when the time has passed: the board is never woken inside its
    // own call.
    timer_.start(static_cast<int>(wait));
}

}  // namespace vorpa
