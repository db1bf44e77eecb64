// The statistics of a fixture history against figures worked out by hand for each case, read
// over periods that take them from the day aggregates only, from the rows only, and from both;
// and that the aggregates follow pruning, forgetting and a second writer.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "history/HistoryPrice.h"
#include "history/HistoryStore.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestClock.h"

namespace vorpa {
namespace {

using testing::event;
using testing::rental;
using testing::sms;
using testing::TempFolder;
using testing::TestClock;

// A UTC midnight: the day aggregates begin there.
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
// A whole multiple of kDay, so kT0 / kDay gives back the day number 19,676 that spendByDay is
// checked with. Shifting it by part of a day would move the fixtures across the bounds of the day
// aggregates.
constexpr std::int64_t kT0 = 19'676 * kDay;
// 09:00 UTC. The cases count up from here by seconds, which keeps their events well inside the day
// kT0, away from both midnights.
constexpr std::int64_t kMorning = kT0 + 9 * 60 * 60 * 1000;
// Events are timed in milliseconds, but waits are reported in whole seconds, rounded down: the
// case with an SMS 3500 ms after its rental expects 3s.
constexpr std::int64_t kSecond = 1000;

// A missing wait prints as "-", so a project without any SMS can't be mistaken for one answered
// within the first second, which prints "0s".
std::string optionalSeconds(const std::optional<std::int64_t>& s) {
    return s ? std::to_string(*s) + "s" : std::string("-");
}

// One project's figures in a line.
std::string describe(const ProjectStats& p) {
    // successRate() is a fraction, rounded here to a whole percent: 10 codes for 11 rentals is
    // 0.909 and prints as 91%. The longest rate the cases expect, "100%", fits the buffer with
    // room to spare.
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.0f%%", p.successRate() * 100);
    const auto cost = p.costPerCodeUnits();
    // An empty project id marks the total over the projects, which is labelled "all". The whole
    // line is compared as text, so any change of wording or spacing here must be made in every
    // expected line below.
    return (p.projectId.empty() ? std::string("all") : p.projectId + " " + p.projectTitle) + ": " +
           std::to_string(p.rentals) + " rentals, " + std::to_string(p.codes) + " codes, " + rate +
           ", median " + optionalSeconds(p.medianSeconds()) + ", p90 " +
           optionalSeconds(p.p90Seconds()) + ", spent " + formatPrice(p.spentUnits) + " (" +
           std::to_string(p.pricedRentals) + " priced), per code " +
           (cost ? formatPrice(*cost) : std::string("-"));
}

// Keeps the projects in the order stats() returned them, so comparing the lines checks that order
// as well as the figures.
std::vector<std::string> describe(const HistoryStats& stats) {
    std::vector<std::string> lines;
    for (const ProjectStats& p : stats.projects) {
        lines.push_back(describe(p));
    }
    // The total has percentiles of its own, taken over the waits of the projects together: waits
    // of 20 s and 30 s in two projects give a median of 20s and a 90th percentile of 30s.
    lines.push_back(describe(stats.all));
    return lines;
}

// Puts an event under another project and price. The event is taken by value, so these helpers can
// be nested around rental() or sms(). Without this one, the fixtures' rentals count for project
// 1001 at 0.50.
HistoryEvent of(HistoryEvent e, std::string id, std::string title, std::string price) {
    e.projectId = std::move(id);
    e.projectTitle = std::move(title);
    e.price = std::move(price);
    return e;
}

// The fixtures' events otherwise belong to the account "vorpa", which is why the filter cases can
// ask for that name without setting it on their events.
HistoryEvent byAccount(HistoryEvent e, std::string account) {
    e.account = std::move(account);
    return e;
}

HistoryEvent atService(HistoryEvent e, std::string service) {
    e.service = std::move(service);
    return e;
}

const std::string a = "13800000001";
const std::string b = "13800000002";
const std::string c = "13800000003";
// The code is passed to sms() separately from the text. Several cases pass "1" or "2" with this
// text, since the figures depend on an SMS having come and not on what its code says.
const std::string kText = "【微信】您的验证码是123456，5分钟内有效。";
// What a history without matching rentals gives: no project lines at all, just the total, with
// dashes where there is no wait to rank and no code to divide the cost by.
const std::string kNone =
    "all: 0 rentals, 0 codes, 0%, median -, p90 -, spent 0.00 (0 priced), "
    "per code -";

// The events are recorded in the order listed, so a rental has to stand before the SMS, release or
// blacklisting that refers to its number. A case without a period is also run over narrower ones,
// so its events must lie later than the first millisecond of the day kT0 and earlier than its
// last.
struct StatsCase {
    std::string name;
    std::vector<HistoryEvent> events;  // all on the day kT0 unless the case says otherwise
    StatsFilter filter;                // kept as given for the case's period
    std::vector<std::string> lines;    // projects, most rentals first, then all
};

// Built at start-up from the strings above. Within one source file such objects are initialised
// from top to bottom, so this table must stay below kText, kNone and the numbers.
const StatsCase kCases[] = {
    {"a number given back before its SMS costs nothing",
     {rental(kMorning, a), event(HistoryKind::Release, kMorning + 60 * kSecond, a)},
     {},
     {"1001 微信注册: 1 rentals, 0 codes, 0%, median -, p90 -, spent 0.00 (0 priced), per code -",
      "all: 1 rentals, 0 codes, 0%, median -, p90 -, spent 0.00 (0 priced), per code -"}},
    {"a refusal is no rental",
     {[] {
          // A refused request has no number and carries the service's answer as its outcome.
          // Counted by mistake, it would make two rentals and a rate of 50%. The wait of the
          // rental that follows is 39 - 1 = 38 seconds.
          HistoryEvent refused = rental(kMorning, "");
          refused.outcome = "max_count_disable";
          return refused;
      }(),
      rental(kMorning + kSecond, a), sms(kMorning + 39 * kSecond, a, kText, "123456")},
     {},
     {"1001 微信注册: 1 rentals, 1 codes, 100%, median 38s, p90 38s, spent 0.50 (1 priced), "
      "per code 0.50",
      "all: 1 rentals, 1 codes, 100%, median 38s, p90 38s, spent 0.50 (1 priced), per code "
      "0.50"}},
    {"a number still held costs its price",
     {rental(kMorning, a), rental(kMorning + kSecond, b)},
     {},
     {"1001 微信注册: 2 rentals, 0 codes, 0%, median -, p90 -, spent 1.00 (2 priced), per code -",
      "all: 2 rentals, 0 codes, 0%, median -, p90 -, spent 1.00 (2 priced), per code -"}},
    {"an SMS that keeps the number makes a rental of the next project",
     {rental(kMorning, a),
      of(sms(kMorning + 20 * kSecond, a, kText, "123456", std::string(kOutcomeHeld)), "1002",
         "淘宝", "1.00"),
      sms(kMorning + 50 * kSecond, a, "【淘宝】验证码8888", "8888")},
     {},
     {"1001 微信注册: 1 rentals, 1 codes, 100%, median 20s, p90 20s, spent 0.50 (1 priced), "
      "per code 0.50",
      "1002 淘宝: 1 rentals, 1 codes, 100%, median 30s, p90 30s, spent 1.00 (1 priced), per "
      "code 1.00",
      "all: 2 rentals, 2 codes, 100%, median 20s, p90 30s, spent 1.50 (2 priced), per code "
      "0.75"}},
    {"a refused hold is no rental",
     {rental(kMorning, a),
      [] {
          // The hold names project 1002, but its outcome is an error. Only the first rental may be
          // charged, and no line for 1002 may appear, not even one with zeros.
          HistoryEvent hold = of(event(HistoryKind::Hold, kMorning + kSecond, a, "hold_error"),
                                 "1002", "淘宝", "1.00");
          return hold;
      }()},
     {},
     {"1001 微信注册: 1 rentals, 0 codes, 0%, median -, p90 -, spent 0.50 (1 priced), per code -",
      "all: 1 rentals, 0 codes, 0%, median -, p90 -, spent 0.50 (1 priced), per code -"}},
    {"a second SMS is no second code",
     {rental(kMorning, a), sms(kMorning + 10 * kSecond, a, kText, "123456", "ok"),
      sms(kMorning + 40 * kSecond, a, "【微信】您的验证码是654321", "654321")},
     {},
     {"1001 微信注册: 1 rentals, 1 codes, 100%, median 10s, p90 10s, spent 0.50 (1 priced), "
      "per code 0.50",
      "all: 1 rentals, 1 codes, 100%, median 10s, p90 10s, spent 0.50 (1 priced), per code "
      "0.50"}},
    {"free and unpriced projects",
     {of(rental(kMorning, a), "2001", "免费", "0"), sms(kMorning + 5 * kSecond, a, kText, "1"),
      of(rental(kMorning, b), "2002", "无价", ""), sms(kMorning + 7 * kSecond, b, kText, "2")},
     {},
     {"2001 免费: 1 rentals, 1 codes, 100%, median 5s, p90 5s, spent 0.00 (1 priced), per code "
      "0.00",
      "2002 无价: 1 rentals, 1 codes, 100%, median 7s, p90 7s, spent 0.00 (0 priced), per code "
      "0.00",
      "all: 2 rentals, 2 codes, 100%, median 5s, p90 7s, spent 0.00 (1 priced), per code 0.00"}},
    {"blacklisted before and after the SMS",
     {rental(kMorning, a), event(HistoryKind::Blacklist, kMorning + 9 * kSecond, a),
      rental(kMorning, b), sms(kMorning + 3500, b, kText, "123456", "ok"),
      event(HistoryKind::Blacklist, kMorning + 9 * kSecond, b)},
     {},
     {"1001 微信注册: 2 rentals, 1 codes, 50%, median 3s, p90 3s, spent 0.50 (1 priced), per "
      "code 0.50",
      "all: 2 rentals, 1 codes, 50%, median 3s, p90 3s, spent 0.50 (1 priced), per code 0.50"}},
    {"median and 90th percentile by nearest rank",
     [] {
         std::vector<HistoryEvent> events;
         // Waits of 10, 20, ... 100 seconds, recorded out of order; one more without an SMS.
         for (const int wait : {70, 10, 100, 40, 20, 90, 30, 60, 80, 50}) {
             // A number for each wait, so that each SMS can be matched to its own rental.
             const std::string number = "139000000" + std::to_string(wait);
             // The rentals are a few milliseconds apart. At 0.0125 each, eleven of them cost
             // 0.1375; divided by ten codes that is 0.01375, shown rounded as 0.0138.
             events.push_back(rental(kMorning + wait, number, "1001", "微信注册", "0.0125"));
             // The wait in milliseconds is added on both sides, so the gap between rental and SMS
             // is exactly `wait` seconds. Of ten waits the median is the 5th, 50 s, and the 90th
             // percentile the 9th, 90 s.
             events.push_back(sms(kMorning + wait + wait * kSecond, number, kText, "1"));
         }
         // Costs its price and lowers the rate to 10 of 11, but must not enter the ranking: with
         // eleven waits the ranks would become the 6th and the 10th.
         events.push_back(rental(kMorning, c, "1001", "微信注册", "0.0125"));
         return events;
     }(),
     {},
     {"1001 微信注册: 11 rentals, 10 codes, 91%, median 50s, p90 90s, spent 0.1375 (11 priced), "
      "per code 0.0138",
      "all: 11 rentals, 10 codes, 91%, median 50s, p90 90s, spent 0.1375 (11 priced), per code "
      "0.0138"}},
    {"a refused SMS request, a release of an unknown number and a transfer count nothing",
     {event(HistoryKind::Sms, kMorning, a, "timeout"), event(HistoryKind::Release, kMorning, c),
      event(HistoryKind::Transfer, kMorning)},
     {},
     {kNone}},
    {"an account and a project filter",
     {rental(kMorning, a), sms(kMorning + 12 * kSecond, a, kText, "1"),
      byAccount(rental(kMorning, b), "other"),
      byAccount(sms(kMorning + 30 * kSecond, b, kText, "2"), "other"),
      of(rental(kMorning, c), "1002", "淘宝", "1.00")},
     {.account = "vorpa", .projectId = "1001"},
     {"1001 微信注册: 1 rentals, 1 codes, 100%, median 12s, p90 12s, spent 0.50 (1 priced), "
      "per code 0.50",
      "all: 1 rentals, 1 codes, 100%, median 12s, p90 12s, spent 0.50 (1 priced), per code "
      "0.50"}},
    {"a service filter leaves out another service's rentals and those recorded without one",
     {atService(rental(kMorning, a), "https://a.example"),
      sms(kMorning + 12 * kSecond, a, kText, "1"),
      atService(rental(kMorning, b), "https://b.example"),
      sms(kMorning + 30 * kSecond, b, kText, "2"), rental(kMorning, c)},
     {.account = "vorpa", .service = "https://a.example"},
     {"1001 微信注册: 1 rentals, 1 codes, 100%, median 12s, p90 12s, spent 0.50 (1 priced), "
      "per code 0.50",
      "all: 1 rentals, 1 codes, 100%, median 12s, p90 12s, spent 0.50 (1 priced), per code "
      "0.50"}},
    {"rentals recorded without a service count for no service",
     {atService(rental(kMorning, a), "https://a.example"),
      sms(kMorning + 12 * kSecond, a, kText, "1"), rental(kMorning, c)},
     {.service = ""},
     {"1001 微信注册: 1 rentals, 0 codes, 0%, median -, p90 -, spent 0.50 (1 priced), per code -",
      "all: 1 rentals, 0 codes, 0%, median -, p90 -, spent 0.50 (1 priced), per code -"}},
    {"a period of a day and a half over four days",
     // One rental a day at 09:00 and one at 21:00, days 0 to 3, each with an SMS after as
     // many seconds as its hour; the period is day 1 12:00 to day 3 00:00: the 21:00 of day 1
     // and both of day 2.
     [] {
         std::vector<HistoryEvent> events;
         for (int day = 0; day < 4; ++day) {
             for (const int hour : {9, 21}) {
                 const std::int64_t at = kT0 + day * kDay + hour * 3'600'000LL;
                 // Day and hour together make the eight numbers distinct: day 1 at 21:00 ends in
                 // 121, day 2 at 09:00 in 209.
                 const std::string number = "1370000" + std::to_string(day * 100 + hour);
                 events.push_back(rental(at, number));
                 // The day is added to the wait so that the days can be told apart. The period
                 // takes in waits of 21 + 1 = 22, 9 + 2 = 11 and 21 + 2 = 23 seconds; sorted as
                 // 11, 22, 23, the median is the 2nd and the 90th percentile the 3rd.
                 events.push_back(sms(at + (hour + day) * kSecond, number, kText, "1"));
             }
         }
         return events;
     }(),
     {.sinceMs = kT0 + kDay + kDay / 2, .untilMs = kT0 + 3 * kDay},
     {"1001 微信注册: 3 rentals, 3 codes, 100%, median 22s, p90 23s, spent 1.50 (3 priced), "
      "per code 0.50",
      "all: 3 rentals, 3 codes, 100%, median 22s, p90 23s, spent 1.50 (3 priced), per code "
      "0.50"}},
};

// GoogleTest finds this by the argument's type and prints the case's name on a failure instead of
// the bytes of the struct. It has to stay in the namespace of StatsCase to be found.
void PrintTo(const StatsCase& statsCase, std::ostream* os) {
    *os << statsCase.name;
}

class HistoryStatsTest : public ::testing::TestWithParam<StatsCase> {};

// Records a case's events into a fresh file and compares the figures for the case's own filter. A
// case without a period is then asked again over several periods that enclose its events, which
// must not change a figure.
TEST_P(HistoryStatsTest, AgreeWithTheFiguresWorkedOutByHand) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"), {.keepDays = 0});
    for (const HistoryEvent& e : GetParam().events) {
        // Stops the case at the first event that fails to record, since every figure after it
        // would be wrong for that reason alone.
        ASSERT_TRUE(store->record(e));
    }
    const StatsFilter& given = GetParam().filter;
    EXPECT_EQ(describe(store->stats(given)), GetParam().lines);
    // A bound of 0 means none was given. A case with its own period ends here, because its lines
    // hold for that period and not for the ones below.
    if (given.sinceMs != 0 || given.untilMs != 0) {
        return;
    }
    // The same figures from the aggregates alone (whole days), from the rows alone (within
    // the day) and from both (a period that cuts into the day before and after).
    for (const auto& [since, until] :
         {std::pair{kT0, kT0 + kDay}, std::pair{kT0 + 1, kT0 + kDay - 1},
          std::pair{kT0 - kDay / 2, kT0 + kDay + kDay / 2}}) {
        // A copy, so the case's account, project and service filters stay in force while the
        // period changes.
        StatsFilter period = given;
        period.sinceMs = since;
        period.untilMs = until;
        // The bounds are printed on a failure to tell which of the three ways of reading the
        // figures disagrees.
        EXPECT_EQ(describe(store->stats(period)), GetParam().lines) << since << " " << until;
    }
    // A period beside the rentals finds none.
    EXPECT_EQ(describe(store->stats({.sinceMs = kT0 + kDay, .untilMs = kT0 + 2 * kDay})),
              std::vector<std::string>{kNone});
}

// Each entry of kCases runs as a test of its own with its own folder, so no case sees another's
// rows.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryStatsTest, ::testing::ValuesIn(kCases),
                         testing::NameField());

TEST(HistoryStats, FollowPruningForgettingAndAnotherWriter) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    auto store = HistoryStore::open(path, {.keepDays = 0});
    for (int day = 0; day < 3; ++day) {
        const std::string number = "1360000000" + std::to_string(day);
        ASSERT_TRUE(store->record(rental(kMorning + day * kDay, number)));
        ASSERT_TRUE(store->record(sms(kMorning + day * kDay + 15 * kSecond, number, kText, "1")));
    }
    // Another process records into the same file.
    ASSERT_TRUE(HistoryStore::open(path, {.keepDays = 0})->record(rental(kMorning + 2 * kDay, c)));
    // Three rentals from this store and one from the other. The row was written after this store
    // was opened, so the figures have to come from the file and not from counts kept in memory.
    EXPECT_EQ(store->stats({}).all.rentals, 4);
    EXPECT_EQ(store->stats({}).all.codes, 3);

    // Keeping one day at day 2's noon leaves day 2's rentals.
    const TestClock dayTwoNoon{kMorning + 2 * kDay + 3'600'000};
    // The clock reads 10:00 on day 2, so one day back is 10:00 on day 1, and the 09:00 rentals of
    // days 0 and 1 are both older. The clock is declared before the store that holds its address
    // and so outlives it.
    auto later = HistoryStore::open(path, {.keepDays = 0, .clock = &dayTwoNoon});
    // Two, although four events were recorded on those days: an SMS is kept in its rental's row
    // and goes with it.
    ASSERT_EQ(later->prune(1), 2);
    // Asked of the first store, which did not do the pruning. Left are day 2's answered rental and
    // the unanswered one of the second writer: 2 rentals, 1 code, twice 0.50 spent.
    EXPECT_EQ(describe(store->stats({})),
              (std::vector<std::string>{
                  "1001 微信注册: 2 rentals, 1 codes, 50%, median 15s, p90 15s, spent 1.00 (2 "
                  "priced), per code 1.00",
                  "all: 2 rentals, 1 codes, 50%, median 15s, p90 15s, spent 1.00 (2 priced), per "
                  "code 1.00"}));

    ASSERT_TRUE(store->forget());
    EXPECT_EQ(describe(store->stats({})), std::vector<std::string>{kNone});
    // Two counts of 0 joined as text. The aggregate tables must be empty, not merely hold rows
    // whose figures have dropped to zero.
    EXPECT_EQ(testing::queryText(path, "SELECT count(*) FROM stats_days") +
                  testing::queryText(path, "SELECT count(*) FROM stats_waits"),
              "00");
}

TEST(HistoryStats, FollowARowMovedToAnotherDayAndAccount) {
    // The program never moves a row, but a file is only a file: whatever changes a row, the
    // aggregates follow.
    TempFolder folder;
    const std::string path = folder.file("history.db");
    auto store = HistoryStore::open(path, {.keepDays = 0});
    ASSERT_TRUE(store->record(rental(kMorning, a)));
    ASSERT_TRUE(store->record(sms(kMorning + 8 * kSecond, a, kText, "1")));
    // Changes the row on a connection outside the store, so nothing in the store's own recording
    // can have adjusted the aggregates. The flag is needed because the statement writes.
    testing::queryText(
        path, "UPDATE entries SET time = time + " + std::to_string(kDay) + ", account = 'moved'",
        SQLITE_OPEN_READWRITE);
    // A whole day, so the answer rests on the day aggregates: the old day must have lost the
    // rental, not just the new one gained it.
    EXPECT_EQ(store->stats({.sinceMs = kT0, .untilMs = kT0 + kDay}).all.rentals, 0);
    // The new day under the new account must hold the complete set of figures, including the wait
    // of 8 s, which a change of the row's time alone must not alter.
    const HistoryStats moved =
        store->stats({.sinceMs = kT0 + kDay, .untilMs = kT0 + 2 * kDay, .account = "moved"});
    EXPECT_EQ(describe(moved.all),
              "all: 1 rentals, 1 codes, 100%, median 8s, p90 8s, spent "
              "0.50 (1 priced), per code 0.50");

    // Given a service address alone, its figures go with it.
    testing::queryText(path, "UPDATE entries SET service = 'https://b.example'",
                       SQLITE_OPEN_READWRITE);
    const StatsFilter movedDay{.sinceMs = kT0 + kDay, .untilMs = kT0 + 2 * kDay};
    // Two filters over the same day: the rental must now count under the new address and no longer
    // among those without one.
    StatsFilter atB = movedDay;
    atB.service = "https://b.example";
    StatsFilter without = movedDay;
    without.service = "";
    EXPECT_EQ(describe(store->stats(atB).all), describe(moved.all));
    EXPECT_EQ(store->stats(without).all.rentals, 0);
}

// Checks that spending is grouped by the day of a given offset from UTC, that a number given back
// adds nothing, and that the accounts are listed once each.
TEST(HistoryStats, SpendByLocalDayAndTheAccounts) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"), {.keepDays = 0});
    // 21:00 UTC, late enough that an offset of eight hours carries it past midnight.
    const std::int64_t evening = kT0 + 21 * 3'600'000LL;
    for (const HistoryEvent& e :
         {rental(kMorning, a), sms(kMorning + kSecond, a, kText, "1"),
          byAccount(rental(evening, b), "other"), sms(evening + kSecond, b, kText, "2"),
          rental(kMorning + kDay, c), event(HistoryKind::Release, kMorning + kDay + kSecond, c)}) {
        ASSERT_TRUE(store->record(e));
    }
    const std::int64_t day0 = kT0 / kDay;
    using Days = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // The number given back on day 1 cost nothing; eight hours east the evening is day 1.
    EXPECT_EQ(store->spendByDay({}, 0), (Days{{day0, 10000}}));
    // The offset is in milliseconds. 09:00 becomes 17:00 on the same day, while 21:00 becomes
    // 05:00 on the next, so the two prices of 5000 units fall on different days.
    EXPECT_EQ(store->spendByDay({}, 8 * 3'600'000LL), (Days{{day0, 5000}, {day0 + 1, 5000}}));
    // Only the rental of this number was recorded under "other"; its SMS was not. The price goes
    // by the rental's account.
    EXPECT_EQ(store->spendByDay({.account = "other"}, 0), (Days{{day0, 5000}}));
    // The order is checked too: "other" comes first although "vorpa" was recorded before it.
    EXPECT_EQ(store->accounts(), (std::vector<std::string>{"other", "vorpa"}));
}

// Each pair is a wait in seconds and how many times it occurred, with the waits ascending. The
// rank is the percentage of the total count, rounded up, and the counts are added up until they
// reach it.
TEST(HistoryStats, PercentilesOfWaitCounts) {
    EXPECT_EQ(waitPercentile({}, 50), std::nullopt);
    EXPECT_EQ(waitPercentile({{7, 1}}, 90), 7);
    // 1, 2, 2, 9: the second of four is the median, the fourth the 90th percentile.
    EXPECT_EQ(waitPercentile({{1, 1}, {2, 2}, {9, 1}}, 50), 2);
    // 90% of four is 3.6, rounded up to the 4th; the counts reach 1, then 3, then 4 at the wait of
    // 9.
    EXPECT_EQ(waitPercentile({{1, 1}, {2, 2}, {9, 1}}, 90), 9);
}

}  // namespace
}  // namespace vorpa
