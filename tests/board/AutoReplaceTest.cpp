// 自动换号 against vorpa-sim: numbers that never receive an SMS are given back and replaced
// until the codes wanted arrived, and a run stops at its rental cap, its spend cap and a rental
// the service refuses, saying which. The board runs from this thread as vorpa-cli runs it, with
// a short pause between code requests so that a number gives up in a fraction of a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "actions/AccountActions.h"
#include "actions/NumberActions.h"
#include "board/AutoReplace.h"
#include "board/BoardRunner.h"
#include "sim/SimServer.h"
#include "state/AppState.h"
#include "util/Encoding.h"

namespace vorpa::testing {
namespace {

using namespace std::chrono_literals;

// 37 requests this far apart: a number gives up about 0.2 s after its rental.
constexpr long long kFastPollMs = 5;

struct NoticeCollector : BoardListener {
    void boardNotice(const std::string& message) override {
        notices.push_back(localToUtf8(message));
    }
    void smsArrived(std::size_t) override { ++arrivals; }
    std::vector<std::string> notices;
    int arrivals = 0;
};

class AutoReplaceAgainstSim : public ::testing::Test {
  protected:
    void start(sim::SimOptions options, const std::string& user = "vorpa",
               const std::string& password = "vorpa123") {
        options.seed = 7;
        sim_ = std::make_unique<sim::SimServer>(std::move(options));
        ASSERT_GT(sim_->start(), 0);
        AppSettings settings;
        settings.endpoint = ServiceEndpoint(sim_->baseUrl());
        settings.pollWaitMs = kFastPollMs;
        state_ = std::make_unique<AppState>(std::move(settings));
        ASSERT_TRUE(login(*state_, utf8ToLocal(user), password));
        user_ = user;
        channel_ = std::make_unique<BlockingBoardChannel>(*state_);
        driver_ = std::make_unique<SleepingBoardDriver>(state_->clock());
        board_ = std::make_unique<NumberBoard>(*state_, *channel_, *driver_,
                                               BoardSettings{true, true, {}});
        replace_ = std::make_unique<AutoReplace>(*board_);
        replace_->setListener(&heard_);
    }

    // Runs the board until the run has ended and its last releases are through.
    void runToEnd(const BoardProject& project, const ReplaceLimits& limits) {
        ASSERT_EQ(replace_->start(project, limits), "");
        const auto pause = [](long long ms) {
            // The board's own pace between two requests, as vorpa-cli sleeps it.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        };
        ASSERT_TRUE(runBoard(
            *board_, *channel_, *driver_, [this] { return !replace_->running() && board_->idle(); },
            pause));
        ASSERT_FALSE(replace_->running());
    }

    std::size_t rowsIn(RowState state) const {
        const auto& rows = board_->rows();
        return static_cast<std::size_t>(std::count_if(
            rows.begin(), rows.end(), [state](const BoardRow& row) { return row.state == state; }));
    }

    std::vector<std::string> held() const { return sim_->heldNumbers(user_); }

    std::unique_ptr<sim::SimServer> sim_;
    std::unique_ptr<AppState> state_;
    std::string user_;
    std::unique_ptr<SleepingBoardDriver> driver_;
    std::unique_ptr<BlockingBoardChannel> channel_;
    std::unique_ptr<NumberBoard> board_;
    std::unique_ptr<AutoReplace> replace_;
    NoticeCollector heard_;
};

ReplaceLimits limits(int codes, int maxRentals, std::optional<std::int64_t> spend = std::nullopt,
                     bool blacklist = false) {
    ReplaceLimits made;
    made.codes = codes;
    made.maxRentals = maxRentals;
    made.maxSpendUnits = spend;
    made.blacklistFailed = blacklist;
    return made;
}

sim::SimOptions silent(int rentals, int maxNumbers = 20) {
    sim::SimOptions options;
    options.smsDelay = 0ms;
    options.silentRentals = rentals;
    options.maxNumbers = maxNumbers;
    return options;
}

TEST_F(AutoReplaceAgainstSim, NumbersWithoutAnSmsAreReplacedUntilTheCodesArrived) {
    start(silent(3));
    runToEnd({"1001", "", ""}, limits(2, 6));

    const ReplaceOutcome& outcome = replace_->outcome();
    EXPECT_EQ(outcome.end, ReplaceEnd::Done);
    EXPECT_EQ(outcome.codes, 2);
    EXPECT_EQ(outcome.rentals, 5);  // three silent ones, each replaced
    EXPECT_EQ(heard_.arrivals, 2);
    EXPECT_EQ(rowsIn(RowState::Arrived), 2u);
    EXPECT_EQ(rowsIn(RowState::Released), 3u);
    EXPECT_TRUE(held().empty());  // every silent number went back
    ASSERT_FALSE(heard_.notices.empty());
    EXPECT_EQ(heard_.notices.back(), "自动换号完成（已收到 2/2 个验证码，共取号 5 个）");
}

TEST_F(AutoReplaceAgainstSim, BlacklistsInsteadWhenAsked) {
    start(silent(1));
    runToEnd({"1001", "", ""}, limits(1, 3, std::nullopt, true));
    EXPECT_EQ(replace_->outcome().end, ReplaceEnd::Done);
    EXPECT_EQ(rowsIn(RowState::Blacklisted), 1u);
    EXPECT_EQ(rowsIn(RowState::Arrived), 1u);
    EXPECT_TRUE(held().empty());
}

TEST_F(AutoReplaceAgainstSim, StopsAtTheRentalCapAndSaysSo) {
    start(silent(100));
    runToEnd({"1001", "", ""}, limits(1, 3));
    EXPECT_EQ(replace_->outcome().end, ReplaceEnd::RentalCap);
    EXPECT_EQ(replace_->outcome().rentals, 3);
    EXPECT_EQ(rowsIn(RowState::Released), 3u);
    EXPECT_TRUE(held().empty());
    EXPECT_EQ(heard_.notices.back(),
              "自动换号已停止：已达取号上限 3 个（已收到 0/1 个验证码，共取号 3 个）");
}

TEST_F(AutoReplaceAgainstSim, StopsAtTheSpendCapAndSaysSo) {
    // 0.50 each: two numbers fit under 1.20, the third would pass it.
    start(silent(0));
    runToEnd({"1001", "", "0.50"}, limits(3, 9, 12'000));
    EXPECT_EQ(replace_->outcome().end, ReplaceEnd::SpendCap);
    EXPECT_EQ(replace_->outcome().rentals, 2);
    EXPECT_EQ(replace_->outcome().codes, 2);
    EXPECT_EQ(heard_.notices.back(),
              "自动换号已停止：再取号将超过金额上限 1.20"
              "（已收到 2/3 个验证码，共取号 2 个）");
}

TEST_F(AutoReplaceAgainstSim, ASpendCapNeedsThePrice) {
    start(silent(0));
    EXPECT_EQ(localToUtf8(replace_->start({"1001", "", ""}, limits(1, 3, 10'000))),
              "不知道该项目的价格，无法按金额上限自动换号");
    EXPECT_FALSE(replace_->running());
    EXPECT_TRUE(board_->rows().empty());
}

TEST_F(AutoReplaceAgainstSim, StopsWhenTheBalanceRunsOutAndSaysSo) {
    // 5.00 in the account, 1.00 a number: the sixth rental is refused.
    start(silent(0), "小明", "xiaoming789");
    runToEnd({"1008", "", ""}, limits(6, 18));
    EXPECT_EQ(replace_->outcome().end, ReplaceEnd::Refused);
    EXPECT_EQ(replace_->outcome().codes, 5);
    EXPECT_EQ(replace_->outcome().rentals, 5);
    const std::string said = heard_.notices.back();
    EXPECT_TRUE(said.starts_with("自动换号已停止：取号被拒绝（balance_not_enough")) << said;
    EXPECT_TRUE(said.ends_with("（已收到 5/6 个验证码，共取号 5 个）")) << said;
}

TEST_F(AutoReplaceAgainstSim, StopsWhenTheMostNumbersAreHeld) {
    start(silent(0, 1));
    runToEnd({"1001", "", ""}, limits(2, 6));
    EXPECT_EQ(replace_->outcome().end, ReplaceEnd::Refused);
    EXPECT_EQ(replace_->outcome().codes, 1);
    EXPECT_TRUE(heard_.notices.back().starts_with(
        "自动换号已停止：取号被拒绝（已经达到了可以获取手机号的最大数量）"))
        << heard_.notices.back();
}

TEST_F(AutoReplaceAgainstSim, ANumberTheServiceNoLongerHoldsIsReplaced) {
    start(silent(1));
    ASSERT_EQ(replace_->start({"1001", "", ""}, limits(1, 3)), "");
    // The rental's reply, then the silent number released elsewhere (release-all by another
    // program): its next request answers not_found_moblie.
    ASSERT_TRUE(channel_->deliver());
    ASSERT_EQ(board_->rows().size(), 1u);
    AppSettings other;
    other.endpoint = ServiceEndpoint(sim_->baseUrl());
    AppState elsewhere(std::move(other));
    ASSERT_TRUE(login(elsewhere, "vorpa", "vorpa123"));
    ASSERT_TRUE(requestReleaseAll(elsewhere));
    ASSERT_TRUE(runBoard(
        *board_, *channel_, *driver_, [this] { return !replace_->running() && board_->idle(); },
        [](long long ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return true;
        }));
    EXPECT_EQ(replace_->outcome().end, ReplaceEnd::Done);
    EXPECT_EQ(board_->rows().front().state, RowState::Released);
    EXPECT_EQ(replace_->outcome().rentals, 2);
}

}  // namespace
}  // namespace vorpa::testing
