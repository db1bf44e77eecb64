// vorpa-cli stats, run as a script runs it, over a history written beforehand: the table for
// the terminal (aligned by the columns a character takes), JSON, CSV, the filters and the
// command line's mistakes, as a table of cases.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "tests/cli/CliProcess.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/CaseName.h"

namespace vorpa::testing {
namespace {

// Event times in the history are milliseconds since the epoch, so a day and a second are counted
// in that unit and can be added straight to a start time.
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kSecond = 1000;

// Three days ago at 09:00 UTC: the history is recent enough that opening it prunes nothing.
std::int64_t firstMorning() {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // Integer division drops the time of day: a run at 15:00 on day 20000 gives 19997 whole days,
    // then nine hours. Starting at 09:00 leaves the later events of a day, 75 s on at most, inside
    // the same UTC date, which the one-day period cases depend on.
    return (now / kDay - 3) * kDay + 9 * 3'600'000;
}

// "2024-01-31": the UTC date of `ms`.
std::string dateOf(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    // Ten characters and the terminating NUL fit.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// Day 0: 微信注册 (0.50) got its SMS after 38 s; one more was given back without one; a
// refusal. Day 1: 淘宝 (1.00) after 75 s for another account, and a project whose title holds
// an escape character, a comma and a quote (free), after 5 s.
void writeHistory(const std::string& path, std::int64_t t0) {
    auto store = HistoryStore::open(path, {.keepDays = 0});
    // A rental event without a number, its outcome set to a refusal. The expected figures leave it
    // out: project 1001 counts 2 rentals although three rental events are written at `t0`.
    HistoryEvent refused = rental(t0, "");
    refused.outcome = "max_count_disable";
    HistoryEvent other = rental(t0 + kDay, "13800000003", "1002", "淘宝", "1.00");
    // Only the rental is moved to the other account. The SMS for the same number is written as
    // `sms` builds it, and the `--account other` case still expects its code and its 75 s under
    // that rental.
    other.account = "other";
    // The number ties an SMS or a release to its rental, so each rental here has its own. The one
    // ending in 2 is released without an SMS: it counts as a rental but costs nothing, hence 0.50
    // spent on two rentals and a success rate of 50%.
    for (const HistoryEvent& e :
         {rental(t0, "13800000001"),
          sms(t0 + 38 * kSecond, "13800000001", "【微信】123456", "123456"),
          rental(t0, "13800000002"), event(HistoryKind::Release, t0 + 60 * kSecond, "13800000002"),
          refused, other, sms(t0 + kDay + 75 * kSecond, "13800000003", "【淘宝】8888", "8888"),
          rental(t0 + kDay, "13800000004", "3001", "=坏\x1b[31m,\"名", "0"),
          sms(t0 + kDay + 5 * kSecond, "13800000004", "x 4321", "4321")}) {
        // A failed ASSERT returns without a value, so this helper has to stay `void`.
        ASSERT_TRUE(store->record(e));
    }
}

// `out` is compared whole, while `errPart` need only occur somewhere in standard error; left
// empty, it matches whatever was printed there.
struct StatsCliCase {
    std::string name;
    std::vector<std::string> arguments;  // after "stats"; DAY0 and DAY1 stand for the dates
    int exitStatus;
    std::string out;
    std::string errPart = {};  // a part of standard error
};

// GoogleTest finds this by argument-dependent lookup and shows the name of a failing case.
void PrintTo(const StatsCliCase& c, std::ostream* os) {
    *os << c.name;
}

// The last table row is computed over all rentals, not from the rows above: waits of 5, 38 and 75
// s give a median of 0:38 and a P90 of 1:15, and 1.50 spent on 3 codes is 0.50 a code. The escape
// character is spelled out in the table and the CSV, but follows JSON's own escaping there. CSV
// also puts an apostrophe before a leading `=`, and an error under `--json` goes to standard
// output as an object.
const StatsCliCase kCases[] = {
    {"a table for the terminal, wide characters counted twice",
     {},
     0,
     "项目ID  项目             租用  收到  成功率  中位时间   P90  花费  每码\n"
     "1001    微信注册            2     1     50%      0:38  0:38  0.50  0.50\n"
     "1002    淘宝                1     1    100%      1:15  1:15  1.00  1.00\n"
     "3001    =坏\\x1b[31m,\"名     1     1    100%      0:05  0:05  0.00  0.00\n"
     "        （全部）            4     3     75%      0:38  1:15  1.50  0.50\n"},
    {"in English",
     {"--lang", "en", "--project", "1001"},
     0,
     "ID    PROJECT   RENTALS  CODES  SUCCESS  MEDIAN   P90  SPENT  PER CODE\n"
     "1001  微信注册        2      1      50%    0:38  0:38   0.50      0.50\n"
     "      (all)           2      1      50%    0:38  0:38   0.50      0.50\n"},
    {"JSON, one object per project",
     {"--json"},
     0,
     "{\"codes\":1,\"cost_per_code\":0.5,\"median_seconds\":38,\"p90_seconds\":38,\"project\":"
     "\"微信注册\",\"project_id\":\"1001\",\"rentals\":2,\"spent\":0.5,\"success_rate\":0.5}\n"
     "{\"codes\":1,\"cost_per_code\":1.0,\"median_seconds\":75,\"p90_seconds\":75,\"project\":"
     "\"淘宝\",\"project_id\":\"1002\",\"rentals\":1,\"spent\":1.0,\"success_rate\":1.0}\n"
     "{\"codes\":1,\"cost_per_code\":0.0,\"median_seconds\":5,\"p90_seconds\":5,\"project\":"
     "\"=坏\\u001b[31m,\\\"名\",\"project_id\":\"3001\",\"rentals\":1,\"spent\":0.0,"
     "\"success_rate\":1.0}\n"},
    {"CSV through the history's writer",
     {"--csv"},
     0,
     "project_id,project,rentals,codes,success_rate,median_seconds,p90_seconds,spent,"
     "cost_per_code\n"
     "1001,微信注册,2,1,0.5000,38,38,0.50,0.50\n"
     "1002,淘宝,1,1,1.0000,75,75,1.00,1.00\n"
     "3001,\"'=坏\\x1b[31m,\"\"名\",1,1,1.0000,5,5,0.00,0.00\n"},
    {"a period of one day",
     {"--since", "DAY0", "--until", "DAY0", "--csv"},
     0,
     "project_id,project,rentals,codes,success_rate,median_seconds,p90_seconds,spent,"
     "cost_per_code\n"
     "1001,微信注册,2,1,0.5000,38,38,0.50,0.50\n"},
    {"an account",
     {"--account", "other", "--csv"},
     0,
     "project_id,project,rentals,codes,success_rate,median_seconds,p90_seconds,spent,"
     "cost_per_code\n"
     "1002,淘宝,1,1,1.0000,75,75,1.00,1.00\n"},
    {"nothing in the period",
     {"--since", "DAY1", "--until", "DAY1", "--project", "1001", "--json"},
     0,
     ""},
    {"a date that is none", {"--since", "2024-02-30"}, 2, "", "--since takes a date"},
    {"JSON and CSV at once",
     {"--json", "--csv"},
     2,
     "{\"command\":\"stats\",\"error\":\"stats takes --json or --csv, not both\",\"exit\":2,"
     "\"ok\":false}\n"},
    {"an option of another command", {"--number", "138"}, 2, ""},
};

class CliStatsTest : public ::testing::TestWithParam<StatsCliCase> {};

TEST_P(CliStatsTest, PrintsTheFiguresOfTheHistory) {
    TempFolder home;
    // Taken once and used for both the history and the arguments; a second call after midnight UTC
    // would name other days than those written.
    const std::int64_t t0 = firstMorning();
    // The path has to be the one the child derives from `XDG_DATA_HOME` below, or it would report
    // on an empty history.
    writeHistory(home.file("data/vorpa-sms/history.db"), t0);
    std::vector<std::string> arguments = {"stats"};
    for (const std::string& argument : GetParam().arguments) {
        // Replaces an argument only when the whole of it is the placeholder.
        arguments.push_back(argument == "DAY0"   ? dateOf(t0)
                            : argument == "DAY1" ? dateOf(t0 + kDay)
                                                 : argument);
    }
    // With `TZ` at UTC the child's days are the ones `dateOf` names, whatever the zone of the
    // machine. The folders keep it away from the history and session of whoever runs the tests.
    const CliResult r = runCli(arguments, {{"HOME", home.path()},
                                           {"XDG_DATA_HOME", home.file("data")},
                                           {"XDG_STATE_HOME", home.file("state")},
                                           {"TZ", "UTC"},
                                           {"LANG", "C.UTF-8"}});
    EXPECT_EQ(r.exitStatus, GetParam().exitStatus) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_NE(r.err.find(GetParam().errPart), std::string::npos) << r.err;
}

// GoogleTest needs the generated test names to be unique, so two cases must not share a name.
INSTANTIATE_TEST_SUITE_P(Cases, CliStatsTest, ::testing::ValuesIn(kCases), NameField());

}  // namespace
}  // namespace vorpa::testing
