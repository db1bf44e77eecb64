// The statements of the history bind values by name: a name the statement does not have fails
// the statement instead of leaving its parameter NULL. No statement runs on for ever: a stop
// asked for from outside or its time limit ends it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "history/Sqlite.h"
#include "tests/support/CaseName.h"

namespace vorpa::sqlite {
namespace {

TEST(SqliteTest, ValuesBindByNameAndAnUnknownNameFailsTheStep) {
    Connection db;
    ASSERT_EQ(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    Statement s;
    ASSERT_EQ(s.prepare(db, "SELECT :text || '-' || :number, :text IS NULL"), SQLITE_OK);

    s.bind(":text", "a");
    s.bind(":number", std::int64_t{7});
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.columnText(0), "a-7");
    s.reset();

    s.bind(":text", "a");
    s.bind(":nubmer", std::int64_t{7});
    EXPECT_EQ(s.step(), SQLITE_RANGE);
    // A reset forgets the fault with the values.
    s.reset();
    s.bindTextOrNull(":text", "");
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.columnInt(1), 1);
}

// A statement that never ends by itself: it counts an endless recursive sequence.
constexpr std::string_view kEndless =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n";

struct GuardCase {
    const char* name;
    bool throughExec;
};

class SqliteGuardTest : public ::testing::TestWithParam<GuardCase> {
  protected:
    int runEndless(Connection& db) {
        if (GetParam().throughExec) {
            return db.exec(kEndless);
        }
        Statement s;
        const int rc = s.prepare(db, kEndless);
        return rc == SQLITE_OK ? s.step() : rc;
    }
};

TEST_P(SqliteGuardTest, AStatementRunningPastItsLimitIsEnded) {
    Connection db;
    ASSERT_EQ(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    db.setGuard({.limit = std::chrono::milliseconds(50)});
    EXPECT_EQ(runEndless(db), SQLITE_INTERRUPT);
    // The next statement has its own time.
    std::int64_t value = 0;
    EXPECT_EQ(db.queryInt("SELECT 41 + 1", value), SQLITE_OK);
    EXPECT_EQ(value, 42);
}

TEST_P(SqliteGuardTest, AStopAskedFromAnotherThreadEndsTheStatement) {
    Connection db;
    ASSERT_EQ(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    // The default limit is a minute: only the stop can end it within the test.
    db.setGuard({.stopRequested = [&] {
        running = true;
        return stop.load();
    }});
    std::thread stopper([&] {
        while (!running.load()) {
            std::this_thread::yield();
        }
        stop = true;
    });
    EXPECT_EQ(runEndless(db), SQLITE_INTERRUPT);
    stopper.join();
}

INSTANTIATE_TEST_SUITE_P(Ways, SqliteGuardTest,
                         ::testing::Values(GuardCase{"Exec", true}, GuardCase{"Step", false}),
                         testing::NameField());

}  // namespace
}  // namespace vorpa::sqlite
