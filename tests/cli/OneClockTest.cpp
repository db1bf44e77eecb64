// A rental is stamped by one reading of the program's clock: the board's row, its history
// record, the number the history holds and what `vorpa-cli active` prints all show the instant
// of the clock handed in, to the millisecond where they keep milliseconds.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "actions/AccountActions.h"
#include "board/BoardRunner.h"
#include "history/ClaimingRecorder.h"
#include "history/HeldNumberStore.h"
#include "history/HistoryStore.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

// 2023-11-14 22:13:20.999 UTC: a second reading a millisecond later would show the next second.
constexpr std::int64_t kRentedAtMs = 1'700'000'000'999;

TEST(OneClock, ARentalShowsTheClocksInstantOnTheBoardInTheHistoryAndInActive) {
    Scratch scratch;
    Sim sim(std::chrono::minutes(10));
    Environment env = scratch.environment(sim.server().baseUrl());
    env["TZ"] = "UTC";
    env["XDG_DATA_HOME"] = (scratch.root() / "data").string();
    ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);

    const TestClock clock{kRentedAtMs};
    const std::string path = (scratch.root() / "data" / "vorpa-sms" / "history.db").string();
    const std::unique_ptr<HistoryStore> store =
        HistoryStore::open(path, {.keepDays = 0, .clock = &clock});
    HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
    ClaimingRecorder claiming(*store, held);
    AppState state(testSettings(sim.server().baseUrl()), clock);
    state.setHistory(&claiming);
    ASSERT_TRUE(login(state, "vorpa", "vorpa123"));
    BlockingBoardChannel channel(state);
    SleepingBoardDriver driver(state.clock());
    NumberBoard board(state, channel, driver,
                      {.releaseOnGiveUp = true, .releaseOnClose = false, .giveUpAfterMs = {}});
    board.setLedger(&held);
    ASSERT_TRUE(board.rent({"1001", {}, {}}, 1));
    while (channel.deliver()) {
    }
    ASSERT_EQ(board.rows().size(), 1U);
    const BoardRow& row = board.rows().front();
    ASSERT_FALSE(row.number.empty());

    // What the board window counts the time since rental from.
    EXPECT_EQ(row.rentedAtMs, kRentedAtMs);
    // The history window's row.
    const HistoryPage page = store->page({.number = row.number});
    ASSERT_EQ(page.rows.size(), 1U);
    EXPECT_EQ(page.rows.front().number, row.number);
    EXPECT_EQ(page.rows.front().timeMs, kRentedAtMs);
    // What a later run resumes the number with.
    const std::vector<HeldNumber> holding = held.held("vorpa", state.endpoint().baseUrl());
    ASSERT_EQ(holding.size(), 1U);
    EXPECT_EQ(holding.front().rentedAtMs, kRentedAtMs);

    // vorpa-cli runs on the system's clock: it keeps every row, however old the instant is.
    const std::string settings = (scratch.root() / "pz.ini").string();
    std::ofstream(settings, std::ios::binary) << gbk("[历史]\r\n保留天数=0\r\n");
    const CliResult text = runCli({"--settings", settings, "active"}, env);
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    const std::vector<std::string> shown = fields(text.out.substr(0, text.out.find('\n')));
    ASSERT_EQ(shown.size(), 4U) << text.out;
    EXPECT_EQ(shown[0], row.number);
    EXPECT_EQ(shown[2], "2023-11-14 22:13:20");
    const CliResult json = runCli({"--settings", settings, "--json", "active"}, env);
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(parseJson(json.out)["numbers"][0]["rented"], "2023-11-14T22:13:20+00:00");
}

}  // namespace
}  // namespace vorpa::testing
