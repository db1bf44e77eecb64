#pragma once

// Running the number board from a thread without an event loop (the command line, a
// benchmark): each request the board hands over is made on the board's client through
// AppState::request (the state's waiter decides how it is waited for) when the runner asks for
// it, its reply handed to the board as soon as the request returns, and the thread sleeps until
// the next request falls due. The same schedule as in the desktop, one request at a time, over
// the same kept-alive connection. The runner looks at its end condition before every request,
// so that a failed exchange ends a command before another request goes out, however long
// each exchange took.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "board/BoardChannel.h"
#include "board/BoardDriver.h"
#include "board/NumberBoard.h"
#include "state/AppState.h"
#include "util/Clock.h"

namespace vorpa {

class BlockingBoardChannel : public BoardChannel {
  public:
    explicit BlockingBoardChannel(AppState& state) : state_(state) {}

    // Keeps the request for deliver(); nothing is sent yet.
    void send(std::string body, std::function<void(ServiceReply)> done) override;

    // Makes the oldest request kept and hands its reply to the board (which may hand over the
    // next one); false when none is waiting.
    bool deliver();

    // The last request that got no answer (an aborted one aside), if any.
    const std::optional<ExchangeFailure>& lastFailure() const { return lastFailure_; }

  private:
    AppState& state_;
    std::optional<ExchangeFailure> lastFailure_;
    std::deque<std::pair<std::string, std::function<void(ServiceReply)>>> waiting_;
};

// The time the board asked to be woken at, on `clock`'s steady time (the board's state's clock,
// which outlives the driver).
class SleepingBoardDriver : public BoardDriver {
  public:
    explicit SleepingBoardDriver(const Clock& clock) : clock_(clock) {}

    const Clock& clock() const { return clock_; }
    void armTimer(std::optional<std::int64_t> at) override { armed_ = at; }

    std::optional<std::int64_t> armed() const { return armed_; }
    void disarm() { armed_.reset(); }

  private:
    const Clock& clock_;
    std::optional<std::int64_t> armed_;
};

// Runs `board` until `finished()` holds or nothing more is to come (true), or until `pause`,
// given the milliseconds to sleep, returns false (an interrupt: false). `finished()` is asked
// before each request.
bool runBoard(NumberBoard& board, BlockingBoardChannel& channel, SleepingBoardDriver& driver,
              const std::function<bool()>& finished,
              const std::function<bool(long long milliseconds)>& pause);

}  // namespace vorpa
