#pragma once

// What the board tests share: a driver on a fake clock, a channel whose replies the test gives
// one by one, a history that keeps every record and a listener that counts what it heard.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardChannel.h"
#include "board/BoardDriver.h"
#include "board/BoardListener.h"
#include "board/NumberBoard.h"
#include "history/HistoryRecorder.h"
#include "state/AppState.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSettings.h"

namespace vorpa::testing {

inline constexpr long long kBoardPollMs = 5000;
// The wall clock at the fake steady clock's zero.
inline constexpr std::int64_t kWallStartMs = 1'700'000'000'000;

// The clock (handed to the board's state) starts at steady 0 and moves only when the test moves
// it; the timer the board asks for fires as the clock passes it.
class FakeDriver : public BoardDriver {
  public:
    void armTimer(std::optional<std::int64_t> at) override { armed = at; }

    // Moves the clock to `target`, waking `board` at each time it asked for on the way.
    void advanceTo(NumberBoard& board, std::int64_t target) {
        while (armed && *armed <= target) {
            moveTo(*armed);
            armed.reset();
            board.wake();
        }
        moveTo(target);
    }
    void advanceBy(NumberBoard& board, std::int64_t ms) { advanceTo(board, now() + ms); }

    // The steady time.
    std::int64_t now() const { return clock.steadyMs(); }

    TestClock clock{kWallStartMs, 0};
    std::optional<std::int64_t> armed;

  private:
    void moveTo(std::int64_t target) { clock.advance(std::max<std::int64_t>(0, target - now())); }
};

// Keeps every body sent; the test answers the oldest one. Never more than one may be open.
class ScriptedChannel : public BoardChannel {
  public:
    struct Sent {
        std::string body;
        std::int64_t atMs = 0;
    };

    explicit ScriptedChannel(const FakeDriver& driver) : driver_(driver) {}

    void send(std::string body, std::function<void(ServiceReply)> done) override {
        EXPECT_TRUE(open_.empty()) << "a second request while one is open: " << body;
        sent.push_back({body, driver_.now()});
        open_.push_back(std::move(done));
    }

    bool waiting() const { return !open_.empty(); }
    const std::string& lastBody() const { return sent.back().body; }

    // Answers the open request with `text`, with `status`.
    void answer(std::string text, long status = 200) {
        ServiceReply reply;
        reply.text = std::move(text);
        reply.status = status;
        reply.completed = true;
        if (status >= 400) {
            reply.failure.kind = ExchangeFailure::Kind::ErrorStatus;
            reply.failure.endpoint = "127.0.0.1:9";
            reply.failure.code = status;
        }
        finish(std::move(reply));
    }
    // The open request gets no answer.
    void fail(ExchangeFailure::Kind kind = ExchangeFailure::Kind::CannotConnect) {
        ServiceReply reply;
        reply.failure.kind = kind;
        reply.failure.endpoint = "127.0.0.1:9";
        reply.failure.code = 111;  // ECONNREFUSED
        finish(std::move(reply));
    }

    std::vector<Sent> sent;

  private:
    void finish(ServiceReply reply) {
        ASSERT_FALSE(open_.empty()) << "no request is open";
        auto done = std::move(open_.front());
        open_.pop_front();
        done(std::move(reply));
    }

    const FakeDriver& driver_;
    std::deque<std::function<void(ServiceReply)>> open_;
};

class RecordingHistory : public HistoryRecorder {
  public:
    bool record(const HistoryEvent& event) override {
        events.push_back(event);
        return true;
    }
    std::vector<HistoryEvent> ofKind(HistoryKind kind) const {
        std::vector<HistoryEvent> found;
        for (const HistoryEvent& event : events) {
            if (event.kind == kind) {
                found.push_back(event);
            }
        }
        return found;
    }
    std::vector<HistoryEvent> events;
};

class CountingListener : public BoardListener {
  public:
    void rowAdded(std::size_t index) override { added.push_back(index); }
    void rowChanged(std::size_t) override { ++changes; }
    void rowsReset() override { ++resets; }
    void smsArrived(std::size_t index) override { arrivals.push_back(index); }
    void rentalEnded(const RentalOutcome& outcome) override { rentals.push_back(outcome); }
    void boardNotice(const std::string& message) override { notices.push_back(message); }
    void balanceChanged(const std::string& amount) override { balances.push_back(amount); }

    std::vector<std::size_t> added;
    int changes = 0;
    int resets = 0;
    std::vector<std::size_t> arrivals;
    std::vector<RentalOutcome> rentals;
    std::vector<std::string> notices;
    std::vector<std::string> balances;
};

// A logged-in state on `clock` that sends nowhere (the channel is scripted), recording into
// `history`.
inline std::unique_ptr<AppState> boardState(RecordingHistory& history, const Clock& clock,
                                            long long pollWaitMs = kBoardPollMs) {
    auto state = std::make_unique<AppState>(
        testSettings("http://127.0.0.1:9", {.pollWaitMs = pollWaitMs}), clock);
    state->acceptLogin({std::string(body::kUid), std::string(body::kToken)});
    state->setHistory(&history);
    return state;
}

// "13800000001|1001|0.50" for n = 1: the reply that rents number n.
inline std::string rentedReply(int n) {
    std::string digits = std::to_string(n);
    return "1380000" + std::string(4 - digits.size(), '0') + digits + "|1001|0.50";
}
inline std::string numberOf(int n) {
    return rentedReply(n).substr(0, 11);
}

inline std::string pollBody(const std::string& number) {
    return body::getVcodeAndReleaseMobile(number, body::kUid, body::kToken);
}
inline std::string releaseBodyOf(const std::string& number) {
    return body::cancelSMSRecv(number, body::kToken, body::kUid);
}

}  // namespace vorpa::testing
