/*
 * Runs exchanges on a worker thread while a TaskLoop keeps turning, so tasks posted meanwhile
 * still run. A synchronous exchange claims the wire from the turns, runs and releases it; started
 * exchanges go to the same turns object. The window's waits and the board's timer use the loop as
 * well.
 */
#include "tests/support/LoopWaiter.h"

#include <algorithm>
#include <thread>

namespace vorpa::testing {
namespace {

// Bounds the wait for the wire and an open message box; an exchange already running is not cut
// short by it.
constexpr std::chrono::seconds kWaitLimit{30};

}  // namespace

LoopWaiter::LoopWaiter(TaskLoop& loop)
    : loop_(loop), turns_(std::make_unique<ExchangeTurns>([&loop](std::function<void()> task) {
          loop.post(std::move(task));
      })) {}

LoopWaiter::~LoopWaiter() {
    turns_->end();
}

bool LoopWaiter::awaitExchange(const std::function<void()>& exchange,
                               const std::function<void()>& /*abort*/) {
    auto watch = [this] {
        mostQueuedWhileWaiting = std::max(mostQueuedWhileWaiting, turns_->queued());
        if (whileWaiting) {
            whileWaiting();
        }
    };
    // Waits for the wire as the window does: the loop runs until the turns hand it over.
    bool given = false;
    if (!turns_->claim([&given] { given = true; })) {
        loop_.runUntil(
            [&] {
                watch();
                return given;
            },
            kWaitLimit);
        if (!given) {
            // The pending claim refers to the local `given`, so it must be gone before this
            // returns.
            turns_->withdraw();
            return false;
        }
    }
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        exchange();
        // Set before the post, so the loop finds it true when it wakes.
        finished.store(true);
        loop_.post([] {});  // wakes the loop
    });
    loop_.runUntil(
        [&] {
            watch();
            return finished.load();
        },
        kWaitLimit);
    // The worker uses locals of this call, so it is joined even when the loop gave up at the
    // limit. Only then is the wire released, with the exchange surely over.
    worker.join();
    turns_->release();
    return true;
}

bool LoopWaiter::startExchange(std::function<void()> exchange, std::function<void()> abort,
                               std::function<void(bool ran)> finished) {
    return turns_->start({std::move(exchange), std::move(abort), std::move(finished)});
}

bool TurnTakingWindow::waitResponsive(long long milliseconds) {
    if (!isOpen()) {
        return false;
    }
    // The loop runs first: if one of its tasks closes the window, the base call returns false and
    // records no wait.
    loop_.runFor(std::chrono::milliseconds(milliseconds));
    return InMemoryWindow::waitResponsive(milliseconds);
}

void TurnTakingWindow::showMessage(std::string_view text) {
    InMemoryWindow::showMessage(text);
    if (messageBoxOpen) {
        loop_.runUntil([this] { return !messageBoxOpen(); }, kWaitLimit);
    }
}

void LoopBoardDriver::armTimer(std::optional<std::int64_t> steadyMs) {
    if (!steadyMs) {
        loop_.setTimer(std::nullopt);
        return;
    }
    // Carries the time over to the loop's clock by its distance from now: with clock_ at 1000, a
    // request for 1250 fires 250 ms from now.
    const auto at =
        TaskLoop::Clock::now() + std::chrono::milliseconds(*steadyMs - clock_.steadyMs());
    loop_.setTimer(at, wake_);
}

}  // namespace vorpa::testing
