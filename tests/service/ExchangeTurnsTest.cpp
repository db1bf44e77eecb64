// The channel's turns without a network: started exchanges run one at a time on workers and
// report back through the loop; a waiting handler goes before the ones queued after it; ending
// the turns aborts and reports everything.

#include "service/ExchangeTurns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/support/TaskLoop.h"

namespace vorpa::testing {
namespace {

using namespace std::chrono_literals;

class ExchangeTurnsTest : public ::testing::Test {
  protected:
    // A job that notes its start (and tells `started`), runs until released (or aborted), and
    // notes its end.
    ExchangeTurns::Job job(const std::string& name, std::shared_future<void> gate = {},
                           std::promise<void>* started = nullptr) {
        return {[this, name, gate, started] {
                    log.push_back("start " + name);
                    running.fetch_add(1);
                    most = std::max(most.load(), running.load());
                    if (started != nullptr) {
                        started->set_value();
                    }
                    if (gate.valid()) {
                        gate.wait_for(10s);
                    }
                    running.fetch_sub(1);
                },
                [this, name] { log.push_back("abort " + name); },
                [this, name](bool ran) { log.push_back((ran ? "done " : "dropped ") + name); }};
    }

    TaskLoop loop;
    ExchangeTurns turns{[this](std::function<void()> task) { loop.post(std::move(task)); }};
    std::vector<std::string> log;  // written by one worker at a time, or by the loop
    std::atomic<int> running{0};
    std::atomic<int> most{0};
};

TEST_F(ExchangeTurnsTest, StartedExchangesRunOneAtATimeAndReportThroughTheLoop) {
    ASSERT_TRUE(turns.start(job("a")));
    ASSERT_TRUE(turns.start(job("b")));
    EXPECT_EQ(turns.queued(), 1u);
    // Nothing is reported inside start: only the loop delivers.
    ASSERT_TRUE(loop.runUntil([&] { return !turns.busy() && turns.queued() == 0; }, 5s));
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "done a", "start b", "done b"}));
    EXPECT_EQ(most.load(), 1);
}

TEST_F(ExchangeTurnsTest, AWaitingHandlerGoesBeforeTheExchangesQueuedAfterIt) {
    std::promise<void> release;
    ASSERT_TRUE(turns.start(job("board", release.get_future().share())));
    ASSERT_TRUE(turns.start(job("later")));
    bool granted = false;
    ASSERT_FALSE(turns.claim([&] { granted = true; }));  // the board's exchange is out
    loop.runFor(20ms);
    EXPECT_FALSE(granted);
    release.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return granted; }, 5s));
    EXPECT_EQ(log, (std::vector<std::string>{"start board", "done board"}));
    EXPECT_EQ(turns.queued(), 1u);  // held back while the handler has the wire
    turns.release();
    ASSERT_TRUE(loop.runUntil([&] { return log.size() == 4; }, 5s));
    EXPECT_EQ(log.back(), "done later");
}

TEST_F(ExchangeTurnsTest, AClaimOnAFreeWireHasItAtOnce) {
    EXPECT_TRUE(turns.claim({}));
    ASSERT_TRUE(turns.start(job("queued")));
    EXPECT_TRUE(log.empty());  // not beside the handler's exchange
    turns.release();
    ASSERT_TRUE(loop.runUntil([&] { return log.size() == 2; }, 5s));
}

TEST_F(ExchangeTurnsTest, AWithdrawnClaimLetsTheQueueGoOn) {
    std::promise<void> release;
    ASSERT_TRUE(turns.start(job("a", release.get_future().share())));
    ASSERT_TRUE(turns.start(job("b")));
    ASSERT_FALSE(turns.claim([] {}));
    turns.withdraw();  // the window closed while it waited
    release.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return log.size() == 4; }, 5s));
    EXPECT_EQ(log.back(), "done b");
}

TEST_F(ExchangeTurnsTest, EndingAbortsTheExchangeOutAndReportsEveryOne) {
    std::promise<void> release;
    auto gate = release.get_future().share();
    std::promise<void> started;
    ExchangeTurns::Job out = job("out", gate, &started);
    out.abort = [&, previous = out.abort] {
        previous();
        release.set_value();
    };
    ASSERT_TRUE(turns.start(out));
    ASSERT_TRUE(turns.start(job("queued")));
    ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);

    turns.end();

    EXPECT_EQ(
        log, (std::vector<std::string>{"start out", "abort out", "dropped out", "dropped queued"}));
    EXPECT_FALSE(turns.start(job("late")));
    loop.runFor(10ms);  // the worker's report arrives late and changes nothing
    EXPECT_EQ(log.size(), 4u);
}

}  // namespace
}  // namespace vorpa::testing
