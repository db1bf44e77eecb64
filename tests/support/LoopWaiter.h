#pragma once

// The exchange waiter of a window, over a TaskLoop instead of Qt: a synchronous exchange runs
// on a worker while the loop keeps running (as the window's nested loop does), an exchange
// started from the loop runs in turn with it (service/ExchangeTurns.h), and its end comes
// back as a task of the loop. With TurnTakingWindow below, the logic runs as in the real
// program, threads and all, without a window system.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "board/BoardDriver.h"
#include "service/ExchangeTurns.h"
#include "service/ExchangeWaiter.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TaskLoop.h"
#include "util/Clock.h"

namespace vorpa::testing {

class LoopWaiter : public ExchangeWaiter {
  public:
    explicit LoopWaiter(TaskLoop& loop);
    ~LoopWaiter() override;

    bool awaitExchange(const std::function<void()>& exchange,
                       const std::function<void()>& abort) override;
    bool startExchange(std::function<void()> exchange, std::function<void()> abort,
                       std::function<void(bool ran)> finished) override;

    ExchangeTurns& turns() { return *turns_; }
    // Runs on the loop while a synchronous exchange waits (for the wire or for its reply).
    std::function<void()> whileWaiting;
    // The most started exchanges ever queued while a synchronous one was waiting.
    std::size_t mostQueuedWhileWaiting = 0;

  private:
    TaskLoop& loop_;
    std::unique_ptr<ExchangeTurns> turns_;
};

// The in-memory main window with that waiter: a responsive wait runs the loop for its real
// length, and a message box runs the loop until `messageBoxOpen` says it is closed (or a
// limit passes), as a modal box's own loop would.
class TurnTakingWindow : public InMemoryWindow {
  public:
    explicit TurnTakingWindow(TaskLoop& loop) : loop_(loop), waiter_(loop) {}

    bool waitResponsive(long long milliseconds) override;
    void showMessage(std::string_view text) override;
    bool awaitExchange(const std::function<void()>& exchange,
                       const std::function<void()>& abort) override {
        return isOpen() && waiter_.awaitExchange(exchange, abort);
    }
    bool startExchange(std::function<void()> exchange, std::function<void()> abort,
                       std::function<void(bool ran)> finished) override {
        return waiter_.startExchange(std::move(exchange), std::move(abort), std::move(finished));
    }

    LoopWaiter& waiter() { return waiter_; }
    // While it returns true, a message box stays open (the loop runs); empty: closed at once.
    std::function<bool()> messageBoxOpen;

  private:
    TaskLoop& loop_;
    LoopWaiter waiter_;
};

// A board driver on the loop's timer; the times asked for are on `clock` (the board's state's).
class LoopBoardDriver : public BoardDriver {
  public:
    LoopBoardDriver(TaskLoop& loop, const Clock& clock, std::function<void()> wake)
        : loop_(loop), clock_(clock), wake_(std::move(wake)) {}

    void armTimer(std::optional<std::int64_t> steadyMs) override;

  private:
    TaskLoop& loop_;
    const Clock& clock_;
    std::function<void()> wake_;
};

}  // namespace vorpa::testing
