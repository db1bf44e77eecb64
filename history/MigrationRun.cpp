/*
 * Runs a migration's statements under one shared deadline and turns the rows they cover into a
 * percentage. The constructor fixes the deadline, plan sets the id range and the total work, and
 * each call of sliced walks that range and adds to the work done. plan has to come before sliced:
 * until then the range is empty and no slice runs.
 */
#include "history/MigrationRun.h"

#include <algorithm>
#include <string>

namespace vorpa::history_schema {

MigrationRun::MigrationRun(sqlite::Connection& db, const MigrationOptions& options)
    : db_(db),
      options_(options),
      ownGuard_(db.guard()),
      deadline_(std::chrono::steady_clock::now() + options.limit) {
    useRemainingTime();
}

MigrationRun::~MigrationRun() {
    db_.setGuard(ownGuard_);
}

void MigrationRun::plan(std::int64_t firstId, std::int64_t lastId, int weightPerRow) {
    firstId_ = firstId;
    lastId_ = lastId;
    total_ = std::max<std::int64_t>(lastId - firstId + 1, 0) * weightPerRow;
    done_ = 0;
    // Starting below 0 makes advance(0) report at once: 0 for a range with rows, 100 for an empty
    // one.
    told_ = -1;
    advance(0);
}

// Each statement may run only for what is left of the migration's time.
void MigrationRun::useRemainingTime() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    sqlite::StatementGuard guard = ownGuard_;
    // Worked out anew before each statement, so that ten slices share one limit instead of getting
    // one each; a deadline already past gives 0, not a negative limit.
    guard.limit = std::max(left, std::chrono::milliseconds(0));
    db_.setGuard(std::move(guard));
}

void MigrationRun::advance(std::int64_t work) {
    done_ = std::min(done_ + work, total_);
    const int percent = total_ > 0 ? static_cast<int>(done_ * 100 / total_) : 100;
    if (percent > told_) {
        told_ = percent;
        if (options_.progress) {
            options_.progress(percent);
        }
    }
}

int MigrationRun::exec(std::string_view sql) {
    useRemainingTime();
    return db_.exec(sql);
}

int MigrationRun::sliced(std::string_view sql, int weight) {
    sqlite::Statement statement;
    int rc = statement.prepare(db_, sql);
    const std::int64_t slice = std::max<std::int64_t>(options_.sliceRows, 1);
    for (std::int64_t low = firstId_; rc == SQLITE_OK && low <= lastId_; low += slice) {
        // Ids 1 to 50,000 in slices of 20,000 run as 1 to 20,001, 20,001 to 40,001 and 40,001 to
        // 50,001, the upper end left out.
        const std::int64_t high = std::min(low + slice, lastId_ + 1);
        statement.reset();
        statement.bind(":low", low);
        statement.bind(":high", high);
        useRemainingTime();
        rc = statement.step();
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        if (rc == SQLITE_OK) {
            advance((high - low) * weight);
        }
    }
    return rc;
}

int idRange(sqlite::Connection& db, std::string_view table, std::int64_t& first,
            std::int64_t& last) {
    const std::string from = " FROM " + std::string(table);
    int rc = db.queryInt("SELECT coalesce(min(id), 0)" + from, first);
    if (rc == SQLITE_OK) {
        rc = db.queryInt("SELECT coalesce(max(id), -1)" + from, last);
    }
    return rc;
}

}  // namespace vorpa::history_schema
