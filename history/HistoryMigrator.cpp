// The migration of an older history file on a thread of the store's own, while the program
// goes on: records wait in memory and are written once the file is at this build's layout.

#include <sqlite3.h>

#include <chrono>
#include <utility>

#include "history/HistorySchema.h"
#include "history/HistoryStoreImpl.h"

namespace vorpa {
namespace {

// Between two tries while another program (or the history window's reader) migrates the same
// file: that one finishes, and this one then finds the work done.
constexpr int kBusyWaitMs = 200;

bool isBusy(int rc) {
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// Brings the file forward on a connection of the migrator's own; SQLite's result.
int migrateFile(HistoryStore::Impl& d) {
    const auto stopped = [&d] {
        return d.stopMigration.load() || (d.options.stopRequested && d.options.stopRequested());
    };
    sqlite::Connection db;
    db.setGuard(
        {.stopRequested = stopped, .limit = std::chrono::milliseconds(d.options.statementLimitMs)});
    int rc = db.open(d.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW);
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_busy_timeout(db.handle(), kBusyWaitMs);
    history_schema::MigrationOptions migration = d.migrationOptions();
    migration.progress = [&d, tell = std::move(migration.progress)](int percent) {
        d.migrationPercent = percent;
        if (tell) {
            tell(percent);
        }
    };
    do {
        rc = history_schema::prepare(db, migration);
    } while (isBusy(rc) && !stopped());
    return rc;
}

void finishMigration(HistoryStore::Impl& d, int rc) {
    const std::lock_guard lock(d.mutex);
    d.migrating = false;
    if (rc != SQLITE_OK && !sqlite::isDamagedFileCode(rc)) {
        // Stopped, past its deadline, or an I/O error: the file stays as it was and this run
        // records nothing. Records waiting are told lost, never dropped unseen.
        d.migrationFailed = true;
        d.result.state = HistoryOpenState::Unavailable;
        d.result.detail = sqlite3_errstr(rc);
        d.noticeTaken = false;
        d.lostWaiting = !d.waiting.empty();
        d.waiting.clear();
        d.waitingWork.clear();
        d.migrationPercent = -1;
        return;
    }
    // At this build's layout now (or damaged: moved aside as any open does).
    if (d.connect(false)) {
        pruneLocked(d, d.options.keepDays);
    }
    std::vector<HistoryEvent> waiting = std::move(d.waiting);
    d.waiting.clear();
    std::vector<HistoryStore::Impl::WaitingWork> work = std::move(d.waitingWork);
    d.waitingWork.clear();
    std::size_t nextWork = 0;
    const auto doWorkAfter = [&](std::size_t written) {
        for (; nextWork < work.size() && work[nextWork].afterRecords <= written; ++nextWork) {
            work[nextWork].work();
        }
    };
    doWorkAfter(0);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (!recordLocked(d, waiting[i])) {
            d.lostWaiting = true;
        }
        doWorkAfter(i + 1);
    }
    d.migrationPercent = -1;
}

}  // namespace

void startMigration(HistoryStore::Impl& d) {
    d.migrationPercent = 0;
    d.migrator = std::thread([&d] { finishMigration(d, migrateFile(d)); });
}

void endMigration(HistoryStore::Impl& d) {
    if (!d.migrator.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(d.mutex);
        if (d.waiting.empty()) {
            d.stopMigration = true;
        }
    }
    d.migrator.join();
}

}  // namespace vorpa
