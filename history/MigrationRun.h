#pragma once

// One migration of the history file, as it runs inside its transaction: the statements that
// read every row run over the rows' ids a slice at a time, so that the migration can say how
// far it has come after each slice, and the whole of it is held to one deadline of its own
// (longer than a statement's, still ended at once by the connection's stop flag).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "history/Sqlite.h"

namespace vorpa::history_schema {

// The longest one migration may run as a whole: a million rows take about a minute on a busy
// machine; a file made to keep a migration going for ever is ended well before that matters.
inline constexpr std::chrono::milliseconds kMigrationLimit{30 * 60 * 1000};

struct MigrationOptions {
    // Told how far the migration has come, 0 to 100, each time that grows; on the thread
    // running it. Null: nobody asks.
    std::function<void(int percent)> progress = nullptr;
    // Rows read by one statement of the migration (one slice of ids).
    std::int64_t sliceRows = 20'000;
    // The deadline of the whole migration.
    std::chrono::milliseconds limit = kMigrationLimit;
};

class MigrationRun {
  public:
    // Puts the migration's deadline on `db` until this ends (the connection's own comes back).
    MigrationRun(sqlite::Connection& db, const MigrationOptions& options);
    ~MigrationRun();
    MigrationRun(const MigrationRun&) = delete;
    MigrationRun& operator=(const MigrationRun&) = delete;

    // The ids the sliced statements will cover (those of `entries` when the migration starts)
    // and the weight of all of them: how much work a row is in the whole migration.
    void plan(std::int64_t firstId, std::int64_t lastId, int weightPerRow);

    // Runs `sql`, statements that return no rows, under the migration's deadline.
    int exec(std::string_view sql);
    // Runs `sql`, one statement with the parameters :low and :high, over every slice of the
    // planned ids (low <= id < high); `weight` of the plan's weight per row is done after it.
    int sliced(std::string_view sql, int weight);

    sqlite::Connection& db() { return db_; }

  private:
    void useRemainingTime();
    void advance(std::int64_t work);

    sqlite::Connection& db_;
    const MigrationOptions options_;
    sqlite::StatementGuard ownGuard_;
    std::chrono::steady_clock::time_point deadline_;
    std::int64_t firstId_ = 0;
    std::int64_t lastId_ = -1;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    int told_ = -1;
};

// The first and last id of `table` (0 and -1 when it is empty).
int idRange(sqlite::Connection& db, std::string_view table, std::int64_t& first,
            std::int64_t& last);

}  // namespace vorpa::history_schema
