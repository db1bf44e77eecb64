#pragma once

// The inside of HistoryStore, shared by its writing half (HistoryStore.cpp) and its reading
// half (HistoryQueries.cpp). Every member is used under `mutex`.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "history/Sqlite.h"
#include "history/WalCheckpointer.h"

namespace vorpa {

struct HistoryStore::Impl {
    std::string path;
    HistoryStoreOptions options;
    HistoryOpenResult result;
    // The state last told through takeNotice, so that each is told once.
    bool noticeTaken = false;

    std::mutex mutex;
    sqlite::Connection db;
    // Copies the log into the file off the recording path; attached to `db` while it is open
    // for writing (declared after it: gone before the connection's last close).
    std::unique_ptr<history_schema::WalCheckpointer> checkpointer;
    bool readOnly = false;
    // Prepared statements by their SQL, kept for the connection's life.
    std::map<std::string, sqlite::Statement, std::less<>> statements;

    // changeStamp: what was seen when it last answered.
    std::int64_t seenDataVersion = -1;
    std::uint64_t ownCommits = 0;
    std::uint64_t seenOwnCommits = 0;
    std::uint64_t stamp = 0;

    // An older file migrated on `migrator` (HistoryStoreOptions::migrateInBackground): until it
    // is done the store is not connected, and records wait in `waiting`, stamped with their
    // time. `deferMigration`: the next open leaves an older file to the migrator.
    // `migrationFailed`: it ended without bringing the file forward (the store stays closed);
    // `lostWaiting`: records that waited could not be written (told by takeNotice).
    bool deferMigration = false;
    bool migrating = false;
    bool migrationFailed = false;
    bool lostWaiting = false;
    std::vector<HistoryEvent> waiting;
    // Work on the file that was asked for while records waited (a held number claimed, its
    // requests counted: history/HeldNumberStore.cpp), each done once the records that waited
    // before it (`afterRecords` of them) are written. Runs with `mutex` held.
    struct WaitingWork {
        std::size_t afterRecords = 0;
        std::function<void()> work;
    };
    std::vector<WaitingWork> waitingWork;
    std::atomic<int> migrationPercent{-1};
    std::atomic<bool> stopMigration{false};
    std::thread migrator;

    // The clock's wall time (HistoryStoreOptions::clock, else the system's).
    std::int64_t now() const;
    SystemClock systemClock;
    // What a migration of the file is held to and tells (history/MigrationRun.h).
    history_schema::MigrationOptions migrationOptions() const;

    // Opens the file when it is not open yet. `toWrite`: make the folder and file when missing
    // (else a missing file leaves the store closed and reads find nothing).
    bool connect(bool toWrite);
    void disconnect();
    // Hands `db`'s automatic checkpoint to a checkpointer of the store's own, or takes it back.
    void startCheckpointer();
    void stopCheckpointer();

    // A prepared statement for `sql`, reset and unbound; null when it cannot be prepared.
    sqlite::Statement* statement(std::string_view sql);
    // Resets every statement, so that none keeps a read transaction open past the call.
    void resetStatements();

    // Moves a file found damaged aside and opens a new one.
    bool startAfresh();

    void setUnavailable(const PrivacyCheck& check);

  private:
    // Marks `facts` Foreign when the file holds an object the program does not make.
    int checkOwnObjects(history_schema::FileFacts& facts);
    bool moveAsideAndMakeNew();
    bool openFile();
    bool openExisting(bool readOnlyFile);
    void moveAside();
};

// HistoryStore::record with `mutex` held by the caller.
bool recordLocked(HistoryStore::Impl& d, const HistoryEvent& event);
// Rows older than `days` days deleted, with `mutex` held by the caller.
std::int64_t pruneLocked(HistoryStore::Impl& d, int days);
// Runs the migration `d.migrating` asks for on `d.migrator` (history/HistoryMigrator.cpp).
void startMigration(HistoryStore::Impl& d);
// Before the store goes: a migration with records waiting is let finish, so that they are
// written; without, it is stopped (and rolled back: the file stays at its version).
void endMigration(HistoryStore::Impl& d);

// HistoryStore::stats with `mutex` held by the caller.
HistoryStats statsLocked(HistoryStore::Impl& d, const StatsFilter& filter);

// Columns of a HistoryRow, in the order readRow reads them: select them as
// "SELECT <kRowColumns> FROM entries e LEFT JOIN projects p ON p.id = e.project".
extern const std::string_view kRowColumns;
HistoryRow readRow(const sqlite::Statement& statement);

}  // namespace vorpa
