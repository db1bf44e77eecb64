#pragma once

// The exchange benchmarks' measure of a frozen window: a precise 10-ms timer on the event loop
// under test, and the largest gap between two of its ticks. Header-only, Qt Core.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace vorpa::bench {

struct Gaps {
    double largestMs = 0;
    int ticks = 0;
};

// Ticks every 10 ms while alive; keeps the largest gap between two ticks.
class GapMeter {
  public:
    GapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            if (gaps_.ticks > 0) {
                gaps_.largestMs = std::max(gaps_.largestMs, now - last_);
            }
            last_ = now;
            ++gaps_.ticks;
        });
        clock_.start();
        timer_.start();
    }
    Gaps gaps() const { return gaps_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    Gaps gaps_;
};

}  // namespace vorpa::bench
