/*
 * Keeps a task queue and one timer under a mutex and runs them on the thread that calls runUntil
 * or runFor. Both fix a deadline once and call runOne, which takes one piece of work or sleeps
 * until a post, the timer or the deadline.
 */
#include "tests/support/TaskLoop.h"

#include <utility>

namespace vorpa::testing {

void TaskLoop::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void TaskLoop::setTimer(std::optional<Clock::time_point> at, std::function<void()> task) {
    const std::lock_guard lock(mutex_);
    timerAt_ = at;
    timerTask_ = std::move(task);
}

bool TaskLoop::runOne(Clock::time_point deadline) {
    std::function<void()> task;
    {
        std::unique_lock lock(mutex_);
        while (true) {
            // Queued tasks go before a due timer, and both before the deadline check, so ready
            // work runs even at a passed deadline.
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
                break;
            }
            const Clock::time_point now = Clock::now();
            if (timerAt_ && *timerAt_ <= now) {
                timerAt_.reset();
                task = std::exchange(timerTask_, {});
                break;
            }
            if (now >= deadline) {
                return false;
            }
            const Clock::time_point until = timerAt_ && *timerAt_ < deadline ? *timerAt_ : deadline;
            wake_.wait_until(lock, until);
        }
    }
    // The lock is released by now, so the task may post, set the timer or run the loop again.
    if (task) {
        task();
    }
    return true;
}

bool TaskLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (!done()) {
        // A false from runOne may be followed by one last check of `done`.
        if (!runOne(deadline) && Clock::now() >= deadline) {
            return done();
        }
    }
    return true;
}

void TaskLoop::runFor(std::chrono::milliseconds length) {
    const Clock::time_point deadline = Clock::now() + length;
    while (Clock::now() < deadline) {
        runOne(deadline);
    }
}

}  // namespace vorpa::testing
