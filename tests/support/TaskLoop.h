#pragma once

// A Qt-free event loop for tests: tasks posted from any thread run on the thread that runs the
// loop, in order, and one timer fires when its time on the steady clock has come. It sleeps on
// a condition variable in between, so a test waits on conditions, never on sleeps. Loops nest
// as an event loop's do (a task may run the loop again until its own condition holds).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vorpa::testing {

class TaskLoop {
  public:
    using Clock = std::chrono::steady_clock;

    // Thread-safe.
    void post(std::function<void()> task);

    // The one timer: `task` runs once `at` has come (replacing the timer set before); nothing
    // clears it. Loop thread only.
    void setTimer(std::optional<Clock::time_point> at, std::function<void()> task = {});

    // Runs tasks and the timer until `done` holds (checked after each) or `limit` has passed;
    // gives whether `done` held.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Runs tasks and the timer for `length`.
    void runFor(std::chrono::milliseconds length);

  private:
    // Runs one task or the due timer, waiting at most until `deadline`; false when neither came.
    bool runOne(Clock::time_point deadline);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::optional<Clock::time_point> timerAt_;
    std::function<void()> timerTask_;
};

}  // namespace vorpa::testing
