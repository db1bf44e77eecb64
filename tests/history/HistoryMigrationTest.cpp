// Bringing a large older file forward: in one transaction that tells its progress, held to a
// deadline of its own, on a thread of its own while records wait, and rolled back when ended.

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "history/Sqlite.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/history/MigrationTestSupport.h"

namespace vorpa {
namespace {

namespace fs = std::filesystem;
using testing::kFixtureRows;
using testing::kGeneratedRows;
using testing::kSliceRows;
using testing::MigrationGate;
using testing::queryText;
using testing::rental;
using testing::sms;
using testing::TempFolder;

class HistoryMigrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(testing::makeLargeSecondLayout(
                      path(), std::string(VORPA_HISTORY_FIXTURES) + "/history-v2.sql"),
                  "");
        sumOfIds_ = queryText(path(), "SELECT sum(id) FROM entries");
    }

    std::string folder() const { return temp_.file("data/vorpa-sms"); }
    std::string path() const { return folder() + "/history.db"; }
    std::string version() const { return queryText(path(), "PRAGMA user_version"); }

    // The file as the test made it: still version 2, every row there.
    void expectUntouched() {
        EXPECT_EQ(version(), "2");
        EXPECT_EQ(queryText(path(), "SELECT sum(id) FROM entries"), sumOfIds_);
    }

    TempFolder temp_;
    std::string sumOfIds_;
};

TEST_F(HistoryMigrationTest, TellsItsProgressAsItGoes) {
    std::vector<int> told;
    auto store = HistoryStore::open(path(), {.keepDays = 0,
                                             .migrationProgress = [&](int p) { told.push_back(p); },
                                             .migrationSliceRows = kSliceRows});
    ASSERT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(version(), std::to_string(history_schema::kCurrentVersion));
    EXPECT_EQ(store->count({}), kFixtureRows + kGeneratedRows);
    ASSERT_GE(told.size(), 10U);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), 100);
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_GT(told[i], told[i - 1]);
    }
    // The slices add up to what one pass over the rows gives.
    const HistoryStats stats = store->stats({.projectId = "1002"});
    ASSERT_EQ(stats.projects.size(), 1U);
    EXPECT_EQ(stats.projects[0].rentals, 1 + kGeneratedRows);
    EXPECT_EQ(stats.projects[0].codes, 1 + kGeneratedRows / 10);
    EXPECT_EQ(store->page({.text = "验证码 1230"}).rows.size(), 1U);
}

TEST_F(HistoryMigrationTest, IsNotCutByTheDeadlineOfOneStatement) {
    // A statement may run a millisecond here; the migration has its own, longer deadline.
    auto store = HistoryStore::open(path(), {.keepDays = 0, .statementLimitMs = 1});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(version(), std::to_string(history_schema::kCurrentVersion));
}

TEST_F(HistoryMigrationTest, PastItsOwnDeadlineItIsRolledBack) {
    auto store = HistoryStore::open(path(), {.keepDays = 0, .migrationLimitMs = 1});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Unavailable);
    EXPECT_FALSE(store->record(rental(1000, "13800000001")));
    expectUntouched();
}

TEST_F(HistoryMigrationTest, AStopAskedForHalfwayRollsItBack) {
    std::atomic<bool> stop = false;
    auto store = HistoryStore::open(path(), {.keepDays = 0,
                                             .stopRequested = [&] { return stop.load(); },
                                             .migrationProgress = [&](int p) { stop = p >= 30; },
                                             .migrationSliceRows = kSliceRows});
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Unavailable);
    expectUntouched();
}

TEST_F(HistoryMigrationTest, InTheBackgroundRecordsWaitAndAreWrittenAfter) {
    MigrationGate gate;
    gate.shutAt(40);
    auto store = HistoryStore::open(path(), {.keepDays = 0,
                                             .migrationProgress = [&](int p) { gate.pass(p); },
                                             .migrationSliceRows = kSliceRows,
                                             .migrateInBackground = true});
    // open() came back while the migration is held at 40 %.
    gate.awaitProgress(40);
    EXPECT_EQ(store->migrationPercent(), gate.seen().back());
    EXPECT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_TRUE(store->record(rental(1800000000000, "13700000001")));
    EXPECT_TRUE(store->record(sms(1800000030000, "13700000001", "验证码 424242", "424242")));
    EXPECT_EQ(store->count({}), 0);  // nothing to read until it is done
    EXPECT_EQ(version(), "2");

    gate.open();
    store.reset();  // waits for the records to be written
    auto reopened = HistoryStore::open(path(), {.keepDays = 0});
    EXPECT_EQ(version(), std::to_string(history_schema::kCurrentVersion));
    const auto rows = reopened->page({.number = "13700000001"}).rows;
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].timeMs, 1800000000000);
    EXPECT_EQ(rows[0].code, "424242");
    EXPECT_EQ(rows[0].smsTimeMs, 1800000030000);
    EXPECT_EQ(reopened->count({}), kFixtureRows + kGeneratedRows + 1);
    EXPECT_EQ(gate.seen().back(), 100);
}

TEST_F(HistoryMigrationTest, InTheBackgroundItEndsWhenTheRecordsAreWritten) {
    auto store = HistoryStore::open(path(), {.keepDays = 0, .migrateInBackground = true});
    EXPECT_TRUE(store->record(rental(1800000000000, "13700000001")));
    // The records are readable as soon as the migration says it is done.
    while (store->migrationPercent() != -1) {
        std::this_thread::yield();
    }
    EXPECT_EQ(store->count({.number = "13700000001"}), 1);
    EXPECT_EQ(version(), std::to_string(history_schema::kCurrentVersion));
}

TEST_F(HistoryMigrationTest, AStoreThatGoesWithNothingWaitingStopsItsMigration) {
    MigrationGate gate;
    gate.shutAt(20);
    auto store = HistoryStore::open(path(), {.keepDays = 0,
                                             .migrationProgress = [&](int p) { gate.pass(p); },
                                             .migrationSliceRows = kSliceRows,
                                             .migrateInBackground = true});
    gate.awaitProgress(20);
    std::thread letGo([&] {
        // The stop is seen at the next statement, after the gate.
        gate.open();
    });
    store.reset();
    letGo.join();
    expectUntouched();
}

// The figures of one service as `describe` would put them, in a few numbers.
struct ServiceFigures {
    std::int64_t rentals, codes, spent, median;
    bool operator==(const ServiceFigures&) const = default;
};

ServiceFigures figuresOf(const HistoryStats& stats) {
    return {stats.all.rentals, stats.all.codes, stats.all.spentUnits,
            stats.all.medianSeconds().value_or(-1)};
}

void PrintTo(const ServiceFigures& f, std::ostream* os) {
    *os << f.rentals << " rentals, " << f.codes << " codes, spent " << f.spent << ", median "
        << f.median;
}

// Files at layouts 4 and 5, their rows written through that layout's triggers, each brought to
// the current layout: its objects then equal a new file's, and its figures (per service too)
// are those of its rows.
class EarlierLayoutTest : public HistoryMigrationTest,
                          public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(EarlierLayoutTest, KeepsItsFiguresPerServiceUnderTheNewTriggers) {
    const std::string old = temp_.file("old/history.db");
    fs::create_directories(temp_.file("old"));
    ::chmod(temp_.file("old").c_str(), 0700);
    {
        sqlite::Connection db;
        ASSERT_EQ(db.open(old, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
        ASSERT_EQ(history_schema::layOutAt(db, GetParam()), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO projects(id, project_id, title, price) VALUES(1, '1001', "
                          "'微信', 5000);"
                          "INSERT INTO entries(kind, time, account, project, number, sms, code, "
                          "sms_after, outcome, outcome_after, service) VALUES"
                          "(2, 1700000000000, 'vorpa', 1, '13900000001', '验证码 111111', "
                          "'111111', 30000, 'released', 31000, 'https://a.example'),"
                          "(2, 1700000100000, 'vorpa', 1, '13900000002', NULL, NULL, NULL, "
                          "'released', 60000, 'https://a.example'),"
                          "(2, 1700000200000, 'vorpa', 1, '13900000003', NULL, NULL, NULL, NULL, "
                          "NULL, NULL),"
                          "(2, 1700000300000, 'vorpa', 1, '13900000004', '验证码 444444', "
                          "'444444', 20000, 'released', 21000, 'https://b.example');"),
                  SQLITE_OK);
    }
    ::chmod(old.c_str(), 0600);
    EXPECT_EQ(queryText(old, "PRAGMA user_version"), std::to_string(GetParam()));

    auto store = HistoryStore::open(old, {.keepDays = 0});
    ASSERT_EQ(store->openResult().state, HistoryOpenState::Ready);
    EXPECT_EQ(queryText(old, "PRAGMA user_version"),
              std::to_string(history_schema::kCurrentVersion));
    const std::string made = temp_.file("made.db");
    ASSERT_TRUE(HistoryStore::open(made, {.keepDays = 0})->record(rental(1000, "13800000001")));
    const std::string schema =
        "SELECT group_concat(type || ' ' || name || ': ' || sql, ';') FROM (SELECT type, name, "
        "sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name)";
    EXPECT_EQ(queryText(old, schema), queryText(made, schema));

    // Each service's figures, worked out from the rows above: from the rebuilt aggregates
    // (the whole day) and from the rows (minutes around them) alike.
    const std::int64_t day = 1700000000000 / 86'400'000 * 86'400'000;
    const auto both = [&store, day](std::optional<std::string> service, ServiceFigures expected) {
        const StatsFilter wholeDay{.sinceMs = day, .untilMs = day + 86'400'000, .service = service};
        const StatsFilter aroundRows{
            .sinceMs = 1700000000000 - 1, .untilMs = 1700000400000, .service = service};
        EXPECT_EQ(figuresOf(store->stats(wholeDay)), expected) << service.value_or("every");
        EXPECT_EQ(figuresOf(store->stats(aroundRows)), expected) << service.value_or("every");
    };
    both("https://a.example", {2, 1, 5000, 30});
    both("https://b.example", {1, 1, 5000, 20});
    both("", {1, 0, 5000, -1});
    both(std::nullopt, {4, 2, 15000, 20});

    // The third rental's SMS comes now, through the new triggers, to the rentals recorded
    // without a service.
    ASSERT_TRUE(store->record(sms(1700000245000, "13900000003", "验证码 333333", "333333")));
    both("", {1, 1, 5000, 45});
    both("https://a.example", {2, 1, 5000, 30});
    both(std::nullopt, {4, 3, 15000, 30});
    EXPECT_EQ(store->page({.text = "333333"}).rows.size(), 1U);
}

std::string layoutName(const ::testing::TestParamInfo<std::int64_t>& param) {
    return "Layout" + std::to_string(param.param);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EarlierLayoutTest, ::testing::Values(4, 5), layoutName);

}  // namespace
}  // namespace vorpa
