#pragma once

// Running the number board from a thread without an event loop (the command line, a
// benchmark): each request is made at once on the board's client through AppState::request
// (the state's waiter decides how it is waited for), its reply handed to the board as soon as
// the request returns, and the thread sleeps until the next request falls due. The same
// schedule as in the desktop, one request at a time, over the same kept-alive connection.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "board/BoardChannel.h"
#include "board/BoardDriver.h"
#include "board/NumberBoard.h"
#include "state/AppState.h"

namespace vorpa {

class BlockingBoardChannel : public BoardChannel {
  public:
    explicit BlockingBoardChannel(AppState& state) : state_(state) {}

    // Makes the request now; the reply waits for deliver().
    void send(std::string body, std::function<void(ServiceReply)> done) override;

    // Hands the oldest reply made to the board; false when there is none.
    bool deliver();

    // The last request that got no answer (an aborted one aside), if any.
    const std::optional<ExchangeFailure>& lastFailure() const { return lastFailure_; }

  private:
    AppState& state_;
    std::optional<ExchangeFailure> lastFailure_;
    std::deque<std::pair<std::function<void(ServiceReply)>, ServiceReply>> ready_;
};

// The steady and system clocks, and the time the board asked to be woken at.
class SleepingBoardDriver : public BoardDriver {
  public:
    std::int64_t steadyMs() const override;
    std::int64_t wallMs() const override;
    void armTimer(std::optional<std::int64_t> at) override { armed_ = at; }

    std::optional<std::int64_t> armed() const { return armed_; }
    void disarm() { armed_.reset(); }

  private:
    std::optional<std::int64_t> armed_;
};

// Runs `board` until `finished()` holds or nothing more is to come (true), or until `pause`,
// given the milliseconds to sleep, returns false (an interrupt: false).
bool runBoard(NumberBoard& board, BlockingBoardChannel& channel, SleepingBoardDriver& driver,
              const std::function<bool()>& finished,
              const std::function<bool(long long milliseconds)>& pause);

}  // namespace vorpa
