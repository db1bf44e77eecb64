#pragma once

// SQL run on a history file straight through SQLite, as another program or a hand would: how the
// tests plant what the store itself never writes.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

namespace vorpa::testing {

// Runs `sql` on the SQLite file at `path` (made when missing) and leaves the file owner-only, as
// the store keeps it; fails the test with SQLite's message.
inline void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ::chmod(path.c_str(), 0600);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace vorpa::testing
