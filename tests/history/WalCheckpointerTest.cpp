// The history's log is copied into the file by a thread of its own once it is long, and at
// once by the committing connection when it grows past its bound.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "history/Sqlite.h"
#include "history/WalCheckpointer.h"
#include "tests/history/HistoryTestSupport.h"

namespace vorpa::history_schema {
namespace {

using vorpa::testing::TempFolder;

constexpr int kRowBytes = 3000;  // one row to a 4 KB page

// A file in WAL mode with one table, on `db`.
void makeFile(sqlite::Connection& db, const std::string& path) {
    ASSERT_EQ(db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    std::int64_t ignored = 0;
    ASSERT_EQ(db.queryInt("PRAGMA journal_mode=WAL", ignored), SQLITE_OK);
    ASSERT_EQ(db.exec("PRAGMA synchronous=NORMAL; CREATE TABLE t(b BLOB);"), SQLITE_OK);
}

// Commits `rows` rows of a page each in one transaction.
int commitRows(sqlite::Connection& db, int rows) {
    return db.exec(
        "BEGIN; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
        "WHERE x < " +
        std::to_string(rows) + ") INSERT INTO t SELECT randomblob(" + std::to_string(kRowBytes) +
        ") FROM n; COMMIT;");
}

std::uintmax_t bytesOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

TEST(WalCheckpointer, ALongLogIsCopiedIntoTheFileByItsOwnThread) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    sqlite::Connection db;
    makeFile(db, path);
    WalCheckpointer checkpointer(path, {.start = 100, .limit = 1000});
    checkpointer.attach(db.handle());

    ASSERT_EQ(commitRows(db, 50), SQLITE_OK);  // short of the start: stays in the log
    ASSERT_EQ(commitRows(db, 100), SQLITE_OK);
    ASSERT_TRUE(checkpointer.waitForCheckpoints(1, std::chrono::minutes(1)));
    EXPECT_GE(bytesOf(path), 150u * kRowBytes);
    std::int64_t rows = 0;
    ASSERT_EQ(db.queryInt("SELECT count(*) FROM t", rows), SQLITE_OK);
    EXPECT_EQ(rows, 150);
    WalCheckpointer::detach(db.handle());
}

TEST(WalCheckpointer, ALogPastItsLimitIsCopiedBeforeTheCommitReturns) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    sqlite::Connection db;
    makeFile(db, path);
    // The thread would start at 1000 pages: what is copied here is the commit's own doing.
    WalCheckpointer checkpointer(path, {.start = 1000, .limit = 100});
    checkpointer.attach(db.handle());

    ASSERT_EQ(commitRows(db, 120), SQLITE_OK);
    EXPECT_GE(bytesOf(path), 120u * kRowBytes);
    WalCheckpointer::detach(db.handle());
}

TEST(WalCheckpointer, AShortLogStaysInTheLog) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    sqlite::Connection db;
    makeFile(db, path);
    WalCheckpointer checkpointer(path, {.start = 100, .limit = 1000});
    checkpointer.attach(db.handle());

    ASSERT_EQ(commitRows(db, 60), SQLITE_OK);
    EXPECT_FALSE(checkpointer.waitForCheckpoints(1, std::chrono::milliseconds(0)));
    EXPECT_LT(bytesOf(path), 60u * kRowBytes);
    WalCheckpointer::detach(db.handle());
}

}  // namespace
}  // namespace vorpa::history_schema
