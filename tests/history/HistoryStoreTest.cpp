// The history store's round trips: events in, rows out, as tables of cases; and what the
// window and the CLI ask of it (pages, filters, totals, forget, pruning, change stamps).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Records events through a store opened on a fresh temporary file, reads them back through the
// queries and compares the result with expected values. The round-trip and filter cases are tables
// run by one parameterised test each; the other tests spell out their own order of calls. Stored
// rows are flattened into one-line strings, so that a failing case shows what the store made of
// the events. Each store closes before its folder is removed, because the folder is declared first
// and locals are destroyed in reverse order. Many event times lie just after the 1970 epoch, so
// reopening such a file needs keepDays 0 or a fixed clock to keep its rows.
constexpr std::string_view kNumber = "13800000001";
constexpr std::string_view kOther = "13900000002";

// One row in a line: kind, project, number, [SMS|code], outcome; transfers also to and amount.
std::string describe(const HistoryRow& row) {
    // Times, account and row ID are left out of the text, so a wrong value there does not show in
    // the tables; KeepsTimesOfTheSmsAndTheOutcome checks those fields.
    std::string text = std::string(historyKindName(row.kind));
    // The project ID alone decides about this part. With an ID but no title or price both slashes
    // stay, as in "blacklist 1001// 13800000001 -> refused", so the missing values remain visible.
    if (!row.projectId.empty()) {
        text += " " + row.projectId + "/" + row.projectTitle + "/" + row.price;
    }
    if (!row.number.empty()) {
        text += " " + row.number;
    }
    // Either field is enough for the brackets. A refused SMS request has neither, so its row reads
    // "sms ... -> not_login" without them.
    if (!row.sms.empty() || !row.code.empty()) {
        text += " [" + row.sms + "|" + row.code + "]";
    }
    if (!row.peer.empty() || !row.amount.empty()) {
        text += " to " + row.peer + " " + row.amount;
    }
    if (!row.service.empty()) {
        text += " at " + row.service;
    }
    // An empty outcome means that nothing has closed the row yet; it is spelled "open" to make
    // that state explicit in the expected strings.
    text += " -> " + (row.outcome.empty() ? std::string("open") : row.outcome);
    return text;
}

// Reads one page from the newest row on and does not look at its `more` flag, so a history of over
// 1000 rows would be cut off silently.
std::vector<std::string> describeAll(const HistoryStore& store, const HistoryFilter& filter = {}) {
    std::vector<std::string> rows;
    for (const HistoryRow& row : store.page(filter, {}, 1000).rows) {
        rows.push_back(describe(row));
    }
    return rows;
}

// Works on its own copy of the event and replaces all three fields, empty arguments included:
// passing "" for title and price leaves just the project ID, as the blacklist cases do.
HistoryEvent withProject(HistoryEvent e, std::string id, std::string title, std::string price) {
    e.projectId = std::move(id);
    e.projectTitle = std::move(title);
    e.price = std::move(price);
    return e;
}

// The event helper sets the account to "vorpa"; this puts a rental under another one, to show that
// release-all of "vorpa" leaves it open.
HistoryEvent byAccount(HistoryEvent e, std::string account) {
    e.account = std::move(account);
    return e;
}

// The events are recorded in the order listed, while the rows are expected in the opposite
// direction, so the last row usually belongs to the first event.
struct RoundTrip {
    std::string name;
    std::vector<HistoryEvent> events;
    std::vector<std::string> rows;  // newest first
};

// These are strings and not views because the table joins them with +. They must stay above
// kRoundTrips: objects at namespace scope in one source file are initialised in order of
// definition, and the table copies their values while it is built.
const std::string n(kNumber);
const std::string m(kOther);
const std::string kSms = "【微信】您的验证码是123456，5分钟内有效。";

// The cases fix when an event changes the open rental of its number and when it gets a row of its
// own. An accepted SMS, release or blacklist is merged into the rental; a refused one becomes a
// separate row and leaves the rental open. The exception is "not_found_moblie", which does both:
// own row, and the rental ends with that outcome. The sms helper's default outcome is "released",
// so cases that keep the number pass kOutcomeOk or kOutcomeHeld. Prices are normalised: "1" comes
// back as "1.00".
const RoundTrip kRoundTrips[] = {
    {"rental then its SMS releases it",
     {rental(1000, n), sms(5000, n, kSms, "123456")},
     {"rental 1001/微信注册/0.50 " + n + " [" + kSms + "|123456] -> released"}},
    {"rental still held", {rental(1000, n)}, {"rental 1001/微信注册/0.50 " + n + " -> open"}},
    {"rental without a number or a keyword stays open",
     {rental(1000, "", "1001", "微信注册", "0.50")},
     {"rental 1001/微信注册/0.50 -> open"}},
    {"refused rental",
     {[] {
         // The rental helper has no outcome parameter and sets "ok", so the refusal is written
         // over it afterwards. No number was handed out, hence the empty one.
         HistoryEvent e = rental(1000, "");
         e.outcome = "max_count_disable";
         return e;
     }()},
     {"rental 1001/微信注册/0.50 -> max_count_disable"}},
    {"SMS kept without releasing",
     {rental(1000, n), sms(5000, n, kSms, "123456", std::string(kOutcomeOk))},
     {"rental 1001/微信注册/0.50 " + n + " [" + kSms + "|123456] -> open"}},
    {"hold starts a row for the next project that gets the second SMS",
     {rental(1000, n),
      withProject(sms(5000, n, kSms, "123456", std::string(kOutcomeHeld)), "1002", "淘宝", "1.00"),
      sms(9000, n, "淘宝验证码 888999", "888999")},
     {"hold 1002/淘宝/1.00 " + n + " [淘宝验证码 888999|888999] -> released",
      "rental 1001/微信注册/0.50 " + n + " [" + kSms + "|123456] -> held"}},
    {"hold on its own",
     {rental(1000, n), withProject(event(HistoryKind::Hold, 2000, n), "1002", "淘宝", "1.00")},
     {"hold 1002/淘宝/1.00 " + n + " -> open", "rental 1001/微信注册/0.50 " + n + " -> held"}},
    {"refused hold leaves the rental open",
     {rental(1000, n),
      withProject(event(HistoryKind::Hold, 2000, n, "mobile_state_error"), "1002", "淘宝", "1.00")},
     {"hold 1002/淘宝/1.00 " + n + " -> mobile_state_error",
      "rental 1001/微信注册/0.50 " + n + " -> open"}},
    {"release closes the rental",
     {rental(1000, n), event(HistoryKind::Release, 2000, n)},
     {"rental 1001/微信注册/0.50 " + n + " -> released"}},
    {"release without a rental on record",
     {event(HistoryKind::Release, 2000, n)},
     {"release " + n + " -> released"}},
    {"refused release is a row of its own",
     {rental(1000, n), event(HistoryKind::Release, 2000, n, "no_data")},
     {"release 1001/微信注册/0.50 " + n + " -> no_data",
      "rental 1001/微信注册/0.50 " + n + " -> open"}},
    {"a release refused as not held ends the rental",
     {rental(1000, n), event(HistoryKind::Release, 2000, n, "not_found_moblie")},
     {"release 1001/微信注册/0.50 " + n + " -> not_found_moblie",
      "rental 1001/微信注册/0.50 " + n + " -> not_found_moblie"}},
    {"release after the SMS released it is a row of its own",
     {rental(1000, n), sms(3000, n, kSms, "123456"), event(HistoryKind::Release, 4000, n)},
     {"release 1001/微信注册/0.50 " + n + " -> released",
      "rental 1001/微信注册/0.50 " + n + " [" + kSms + "|123456] -> released"}},
    {"blacklist closes the rental",
     {rental(1000, n), withProject(event(HistoryKind::Blacklist, 2000, n), "1001", "", "")},
     {"rental 1001/微信注册/0.50 " + n + " -> blacklisted"}},
    {"refused blacklist",
     {withProject(event(HistoryKind::Blacklist, 2000, n, "refused"), "1001", "", "")},
     {"blacklist 1001// " + n + " -> refused"}},
    {"release-all closes the account's open rentals only",
     {rental(1000, n), byAccount(rental(1500, m), "other"), rental(1800, "13700000003"),
      sms(1900, "13700000003", kSms, "123456"), event(HistoryKind::ReleaseAll, 2000)},
     {"release-all -> released",
      "rental 1001/微信注册/0.50 13700000003 [" + kSms + "|123456] -> released",
      "rental 1001/微信注册/0.50 " + m + " -> open",
      "rental 1001/微信注册/0.50 " + n + " -> released"}},
    {"refused release-all",
     {rental(1000, n), event(HistoryKind::ReleaseAll, 2000, "", "no_data")},
     {"release-all -> no_data", "rental 1001/微信注册/0.50 " + n + " -> open"}},
    {"clear-blacklist",
     {withProject(event(HistoryKind::ClearBlacklist, 2000), "1001", "微信注册", "")},
     {"clear-blacklist 1001/微信注册/ -> ok"}},
    {"login keeps the account and service",
     {[] {
         // The service address has no parameter in the helpers either. Nothing closes a login
         // later: its own outcome "ok" is what the row shows.
         HistoryEvent e = event(HistoryKind::Login, 1000);
         e.service = "http://127.0.0.1:8080";
         return e;
     }()},
     {"login at http://127.0.0.1:8080 -> ok"}},
    {"transfers",
     {[] {
          // Amounts come back as the text that was given, "5.00" and "999", unlike the price of a
          // project, which gets two decimals.
          HistoryEvent e = event(HistoryKind::Transfer, 1000);
          e.peer = "vorpa2";
          e.amount = "5.00";
          return e;
      }(),
      [] {
          // The outcome is the fourth argument, so the empty number before it has to be written
          // out.
          HistoryEvent e = event(HistoryKind::Transfer, 2000, "", "refused");
          e.peer = "小明";
          e.amount = "999";
          return e;
      }()},
     {"transfer to 小明 999 -> refused", "transfer to vorpa2 5.00 -> ok"}},
    {"the same SMS twice is kept once",
     {rental(1000, n), sms(3000, n, kSms, "123456", std::string(kOutcomeOk)),
      sms(4000, n, kSms, "123456")},
     {"rental 1001/微信注册/0.50 " + n + " [" + kSms + "|123456] -> released"}},
    {"a different second SMS is a row of its own",
     {rental(1000, n), sms(3000, n, kSms, "123456", std::string(kOutcomeOk)),
      sms(4000, n, "again 654321", "654321")},
     {"sms 1001/微信注册/0.50 " + n + " [again 654321|654321] -> open",
      "rental 1001/微信注册/0.50 " + n + " [" + kSms + "|123456] -> released"}},
    {"SMS without a rental on record",
     {sms(4000, n, kSms, "123456")},
     {"sms " + n + " [" + kSms + "|123456] -> open"}},
    {"refused SMS request",
     {rental(1000, n), sms(4000, n, "", "", "not_login")},
     {"sms 1001/微信注册/0.50 " + n + " -> not_login",
      "rental 1001/微信注册/0.50 " + n + " -> open"}},
    {"an SMS request refused as not held ends the rental",
     {rental(1000, n), sms(4000, n, "", "", "not_found_moblie")},
     {"sms 1001/微信注册/0.50 " + n + " -> not_found_moblie",
      "rental 1001/微信注册/0.50 " + n + " -> not_found_moblie"}},
    {"a rental without title or price takes the newest known for its project",
     {rental(1000, n, "1001", "微信注册", "0.50"), rental(2000, m, "1001", "微信", "0.60"),
      rental(3000, "13700000003", "1001", "", ""), rental(4000, "13600000004", "1009", "", "")},
     {"rental 1009// 13600000004 -> open", "rental 1001/微信/0.60 13700000003 -> open",
      "rental 1001/微信/0.60 " + m + " -> open", "rental 1001/微信注册/0.50 " + n + " -> open"}},
    {"the newest number's row gets the SMS",
     {rental(1000, n), event(HistoryKind::Release, 1500, n), rental(2000, n, "1002", "淘宝", "1"),
      sms(3000, n, "x 4321", "4321")},
     {"rental 1002/淘宝/1.00 " + n + " [x 4321|4321] -> released",
      "rental 1001/微信注册/0.50 " + n + " -> released"}},
};

// Adds no state of its own: each case opens its own file, so no case sees the rows of another.
class HistoryRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(HistoryRoundTrip, RowsAsRecorded) {
    TempFolder folder;
    // The default keeping does no harm here although the events date from 1970: pruning happens on
    // opening, and at this point there is no file yet.
    auto store = HistoryStore::open(folder.file("history.db"));
    for (const HistoryEvent& e : GetParam().events) {
        // Later events depend on the rows of earlier ones, so the case stops at the first event
        // that is not recorded instead of comparing a half-built history.
        ASSERT_TRUE(store->record(e));
    }
    // The whole vectors are compared, so a surplus row, a missing one or a wrong order fails as
    // much as a wrong text.
    EXPECT_EQ(describeAll(*store), GetParam().rows);
    // The same rows from a second connection (another process would read them so); these
    // events are from 1970, which the default keeping would prune.
    EXPECT_EQ(describeAll(*HistoryStore::open(folder.file("history.db"), {.keepDays = 0})),
              GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Events, HistoryRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         testing::NameField());

// The SMS arrives 12'345 ms after the rental and releases it. It must not move the row's own time,
// but it sets both the SMS time and the outcome time, since the one event is the cause of both.
TEST(HistoryStore, KeepsTimesOfTheSmsAndTheOutcome) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"));
    ASSERT_TRUE(store->record(rental(1'700'000'000'000, n)));
    ASSERT_TRUE(store->record(sms(1'700'000'012'345, n, kSms, "123456")));
    const auto rows = store->page({}).rows;
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].timeMs, 1'700'000'000'000);
    EXPECT_EQ(rows[0].smsTimeMs, 1'700'000'012'345);
    EXPECT_EQ(rows[0].outcomeTimeMs, 1'700'000'012'345);
    EXPECT_EQ(rows[0].account, "vorpa");
    EXPECT_EQ(store->row(rows[0].id), rows[0]);
    // Only one row exists, so the next ID is free; an unknown ID gives an empty optional.
    EXPECT_EQ(store->row(rows[0].id + 1), std::nullopt);
}

// The store is given the clock's address, so the clock must outlive it; at namespace scope it
// does.
const TestClock fixedClock{5'000'000};

TEST(HistoryStore, StampsEventsWithoutATime) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"), {.clock = &fixedClock});
    // Time 0 stands for "no time given" and is replaced by the clock's 5'000'000 when the event is
    // recorded.
    ASSERT_TRUE(store->record(rental(0, n)));
    EXPECT_EQ(store->page({}).rows.at(0).timeMs, 5'000'000);
}

// A history of `count` rentals a second apart, alternating two projects and numbers.
void fill(HistoryStore& store, int count) {
    // Times start at 1000 and not at 0, because 0 would be replaced by the clock. Row i has time
    // 1000 * (i + 1), and an even i is project 1001, an odd one 1002. The assertions leave just
    // this helper when they fail; the calling test runs on.
    for (int i = 0; i < count; ++i) {
        // Adding i to eight digits keeps the numbers equally long: i = 7 gives 13810000007. The
        // filter table relies on this form.
        const std::string number = "138" + std::to_string(10'000'000 + i);
        ASSERT_TRUE(store.record(i % 2 == 0
                                     ? rental(1000 * (i + 1), number)
                                     : rental(1000 * (i + 1), number, "1002", "淘宝", "1.00")));
        // Every third rental gets its SMS half a second later, with code 1000 + i. It is merged
        // into the rental's row, so the number of rows stays `count`.
        if (i % 3 == 0) {
            ASSERT_TRUE(
                store.record(sms(1000 * (i + 1) + 500, number, "code " + std::to_string(1000 + i),
                                 std::to_string(1000 + i))));
        }
    }
}

TEST(HistoryStore, PagesWalkEveryRowOnceNewestFirst) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"));
    fill(*store, 25);
    std::vector<std::int64_t> times;
    HistoryCursor cursor;
    int pages = 0;
    // Each page hands over the cursor for the next one. 25 rows in tens give pages of 10, 10 and
    // 5, and only the last has `more` false.
    for (;;) {
        const HistoryPage page = store->page({}, cursor, 10);
        ++pages;
        for (const HistoryRow& row : page.rows) {
            times.push_back(row.timeMs);
        }
        if (!page.more) {
            break;
        }
        cursor = page.next;
    }
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(times.size(), 25U);
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The newest row comes first: index 0 must be 25000 and index 24 must be 1000. A skipped
        // or repeated row would shift the times after it.
        EXPECT_EQ(times[i], 1000 * static_cast<std::int64_t>(25 - i));
    }
    EXPECT_EQ(store->count({}), 25);
}

// With seven equal times the order falls back to the latest recorded first. The pages of 3, 3 and
// 1 cut through the tie, so a cursor holding the time alone would lose or repeat rows at each cut.
TEST(HistoryStore, RowsOfTheSameTimeStillPageInOrder) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"));
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(store->record(rental(1000, "1380000000" + std::to_string(i))));
    }
    std::vector<std::string> numbers;
    HistoryCursor cursor;
    // Declared outside the loop because the condition of a do-while cannot see variables of its
    // body.
    HistoryPage page;
    do {
        page = store->page({}, cursor, 3);
        for (const HistoryRow& row : page.rows) {
            numbers.push_back(row.number);
        }
        cursor = page.next;
    } while (page.more);
    EXPECT_EQ(numbers,
              (std::vector<std::string>{"13800000006", "13800000005", "13800000004", "13800000003",
                                        "13800000002", "13800000001", "13800000000"}));
}

// `rows` is the number of matches among the 20 rentals made by fill, so changing that helper
// changes these numbers.
struct FilterCase {
    std::string name;
    HistoryFilter filter;
    std::int64_t rows;
};

// The start of a range is included and its end is not: 5000 to 10000 takes 5000, 6000, 7000, 8000
// and 9000, five rows. "CODE 100" finds codes 1000, 1003, 1006 and 1009. In the last case the rows
// before 8000 are i = 0 to 6; project 1001 leaves the even ones, and a code is present at 0 and 6,
// so two remain.
const FilterCase kFilters[] = {
    {"everything", {}, 20},
    {"project", {.projectId = "1002"}, 10},
    {"unknown project", {.projectId = "9"}, 0},
    {"whole number", {.number = "13810000007"}, 1},
    {"number prefix", {.number = "1381000001"}, 10},
    {"number prefix none", {.number = "139"}, 0},
    {"text in the code", {.text = "1012"}, 1},
    {"text in a number", {.text = "0000013"}, 1},
    {"text in the title", {.text = "淘宝"}, 10},
    {"text in the project ID", {.text = "1001"}, 10},
    {"text case-insensitive", {.text = "CODE 100"}, 4},
    {"text percent taken literally", {.text = "%"}, 0},
    {"text underscore taken literally", {.text = "_"}, 0},
    {"range", {.sinceMs = 5000, .untilMs = 10000}, 5},
    {"since", {.sinceMs = 15001}, 5},
    {"until", {.untilMs = 3000}, 2},
    {"all parts together", {.text = "code", .projectId = "1001", .sinceMs = 1, .untilMs = 8000}, 2},
};

class HistoryFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(HistoryFilterTest, CountsAndPagesAgree) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"));
    fill(*store, 20);
    // The count and the page are asked for separately and must agree on the filter. The limit of
    // 100 is above the 20 rows, so `more` has to be false.
    EXPECT_EQ(store->count(GetParam().filter), GetParam().rows);
    const HistoryPage page = store->page(GetParam().filter, {}, 100);
    EXPECT_EQ(static_cast<std::int64_t>(page.rows.size()), GetParam().rows);
    EXPECT_FALSE(page.more);
}

INSTANTIATE_TEST_SUITE_P(Filters, HistoryFilterTest, ::testing::ValuesIn(kFilters),
                         testing::NameField());

TEST(HistoryStore, TheTextFilterTakesWildcardsLiterally) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"));
    // Without a rental on record each SMS becomes a row of its own, which gives three rows with
    // freely chosen texts.
    ASSERT_TRUE(store->record(sms(1000, "13800000001", "满50%_减 code 1234", "1234")));
    ASSERT_TRUE(store->record(sms(2000, "13800000002", "满5000减 code 5678", "5678")));
    ASSERT_TRUE(store->record(sms(3000, "13800000003", "a\\b", "")));
    // As a LIKE pattern, "50%_" would match "满5000减" too, and "5_0" and "5%0" would find its
    // "500". The counts 1, 0 and 0 therefore hold only when both signs stand for themselves; "满5"
    // shows that ordinary text still finds both rows.
    EXPECT_EQ(store->count({.text = "50%_"}), 1);
    EXPECT_EQ(store->count({.text = "5_0"}), 0);
    EXPECT_EQ(store->count({.text = "5%0"}), 0);
    EXPECT_EQ(store->count({.text = "满5"}), 2);
    // The backslash must match itself as well, even where it serves to escape the other two signs.
    EXPECT_EQ(store->count({.text = "a\\b"}), 1);
    EXPECT_EQ(store->count({.text = "'"}), 0);  // a quote is a value, not SQL
}

TEST(HistoryStore, TotalsPerProjectCountWhatTheServiceKept) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("history.db"));
    // 1001 at 0.50: one with its SMS, one still held, one given back before its SMS (refunded),
    // one refused; 1002 at an unknown price: one with its SMS.
    ASSERT_TRUE(store->record(rental(1000, "13800000001")));
    ASSERT_TRUE(store->record(sms(2000, "13800000001", "a 1234", "1234")));
    ASSERT_TRUE(store->record(rental(3000, "13800000002")));
    ASSERT_TRUE(store->record(rental(4000, "13800000003")));
    ASSERT_TRUE(store->record(event(HistoryKind::Release, 5000, "13800000003")));
    HistoryEvent refused = rental(6000, "");
    refused.outcome = "no_data";
    ASSERT_TRUE(store->record(refused));
    ASSERT_TRUE(store->record(rental(7000, "13800000004", "1002", "淘宝", "")));
    ASSERT_TRUE(store->record(sms(8000, "13800000004", "b 5678", "5678")));
    // A hold for 1002 at a known price, charged when kept.
    ASSERT_TRUE(store->record(
        withProject(event(HistoryKind::Hold, 9000, "13800000004"), "1002", "淘宝", "1.25")));

    // Units are ten-thousandths: 0.50 is 5000 and 1.25 is 12500. Project 1001 has three accepted
    // rentals, but the one released without an SMS costs nothing, so two are priced: 2 * 5000 =
    // 10000. For 1002 the rental without a price counts as a rental but not as priced, and the
    // hold alone makes up the 12500.
    const std::vector<ProjectTotals> all = store->totals({});
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0], (ProjectTotals{.projectId = "1001",
                                     .projectTitle = "微信注册",
                                     .rentals = 3,
                                     .smsReceived = 1,
                                     .pricedRentals = 2,
                                     .spentUnits = 10000}));
    EXPECT_EQ(all[1], (ProjectTotals{.projectId = "1002",
                                     .projectTitle = "淘宝",
                                     .rentals = 2,
                                     .smsReceived = 1,
                                     .pricedRentals = 1,
                                     .spentUnits = 12500}));
    // In a range: only the rentals that began in it.
    const auto early = store->totals({.untilMs = 3500});
    ASSERT_EQ(early.size(), 1U);
    // The rentals at 1000 and 3000 began before 3500 and cost 5000 each; the one at 4000 is
    // outside the range.
    EXPECT_EQ(early[0].rentals, 2);
    EXPECT_EQ(early[0].spentUnits, 10000);
    EXPECT_EQ(store->totals({.projectId = "1002"}).size(), 1U);

    const auto projects = store->projects();
    ASSERT_EQ(projects.size(), 2U);
    // By title, in UTF-8 byte order: 微 (E5 BE AE) before 淘 (E6 B7 98).
    EXPECT_EQ(projects[0].projectId, "1001");
    EXPECT_EQ(projects[1].projectTitle, "淘宝");
}

TEST(HistoryStore, ForgetLeavesNoRowAndNoTextInTheFile) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    auto store = HistoryStore::open(path);
    fill(*store, 30);
    ASSERT_TRUE(store->record(sms(999'999, "13812345678", "SECRETTEXT 424242", "424242")));
    ASSERT_TRUE(store->forget());
    EXPECT_EQ(store->count({}), 0);
    EXPECT_TRUE(store->projects().empty());
    // SQLite can leave deleted content in free pages and in the write-ahead log, so the raw bytes
    // of both files are searched while the store is still open. A log that does not exist reads as
    // empty and passes.
    for (const std::string& file : {path, path + "-wal"}) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(bytes.find("SECRETTEXT"), std::string::npos) << file;
        EXPECT_EQ(bytes.find("微信注册"), std::string::npos) << file;
    }
    // Recording goes on afterwards.
    ASSERT_TRUE(store->record(rental(1000, n)));
    EXPECT_EQ(store->count({}), 1);
}

TEST(HistoryStore, ForgetWithoutAFileMakesNone) {
    TempFolder folder;
    auto store = HistoryStore::open(folder.file("sub/history.db"));
    // Having nothing to forget counts as success, and not even the parent folder may be created
    // for it.
    EXPECT_TRUE(store->forget());
    EXPECT_FALSE(std::filesystem::exists(folder.file("sub")));
}

// The LL suffix makes the product 64-bit: 8'640'000'000 does not fit in a 32-bit int.
const TestClock dayHundred{100LL * 24 * 60 * 60 * 1000};

TEST(HistoryStore, PrunesRowsOlderThanTheKeptDaysWhenOpened) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
    {
        // The inner scope closes this store, so the later openings work on a finished file.
        // Keeping everything while writing leaves the old rows for them to find.
        auto store = HistoryStore::open(path, {.keepDays = 0, .clock = &dayHundred});
        ASSERT_TRUE(store->record(rental(5 * kDay, "13800000001", "1005", "旧项目", "2")));
        ASSERT_TRUE(store->record(rental(20 * kDay, "13800000002")));
        ASSERT_TRUE(store->record(rental(95 * kDay, "13800000003")));
    }
    // keepDays 0 keeps everything.
    EXPECT_EQ(HistoryStore::open(path, {.keepDays = 0, .clock = &dayHundred})->count({}), 3);
    // Day 100 less 30 days puts the limit at day 70: the rentals of days 5 and 20 go, the one of
    // day 95 stays.
    auto store = HistoryStore::open(path, {.keepDays = 30, .clock = &dayHundred});
    EXPECT_EQ(describeAll(*store),
              (std::vector<std::string>{"rental 1001/微信注册/0.50 13800000003 -> open"}));
    // The project only the pruned rows named is gone from the project filter too.
    ASSERT_EQ(store->projects().size(), 1U);
    EXPECT_EQ(store->projects()[0].projectId, "1001");
}

TEST(HistoryStore, ChangeStampMovesWithOwnAndOtherWrites) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    auto reader = HistoryStore::open(path);
    // Stamps are compared just for being equal or different, so nothing here promises that they
    // grow. Each is read twice, because asking must not change it.
    const std::uint64_t none = reader->changeStamp();
    EXPECT_EQ(reader->changeStamp(), none);  // no file yet, nothing changed

    auto writer = HistoryStore::open(path);
    ASSERT_TRUE(writer->record(rental(1000, n)));
    const std::uint64_t first = reader->changeStamp();
    EXPECT_NE(first, none);  // the file appeared
    EXPECT_EQ(reader->changeStamp(), first);

    ASSERT_TRUE(writer->record(sms(2000, n, kSms, "123456")));
    const std::uint64_t second = reader->changeStamp();
    EXPECT_NE(second, first);  // another connection wrote
    EXPECT_EQ(reader->changeStamp(), second);

    // A stamp that noticed only other connections would miss this write.
    ASSERT_TRUE(reader->record(rental(3000, m)));
    EXPECT_NE(reader->changeStamp(), second);  // its own write
}

TEST(HistoryStore, OpeningMakesNoFileUntilTheFirstRecord) {
    TempFolder folder;
    const std::string path = folder.file("data/vorpa-sms/history.db");
    auto store = HistoryStore::open(path);
    // A missing file is not a failure: the store is ready and writable, and its queries answer
    // with nothing.
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_TRUE(store->writable());
    EXPECT_TRUE(store->page({}).rows.empty());
    EXPECT_EQ(store->count({}), 0);
    // Checks the topmost missing folder, so none of the levels below it can exist either; the
    // first record then creates the folders and the file.
    EXPECT_FALSE(std::filesystem::exists(folder.file("data")));
    ASSERT_TRUE(store->record(rental(1000, n)));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(HistoryStore, NoPathRecordsNothing) {
    auto store = HistoryStore::open("");
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Unavailable);
    // With nowhere to write, recording reports false and reading gives an empty page, so callers
    // can go on without a history.
    EXPECT_FALSE(store->record(rental(1000, n)));
    EXPECT_TRUE(store->page({}).rows.empty());
}

}  // namespace
}  // namespace vorpa
