#pragma once

// Keeps the history's write-ahead log short without a record waiting for it. SQLite's own
// automatic checkpoint runs inside the commit that fills the log past 1000 pages: that record
// then waits for two disk syncs (the log, then the file), tens of milliseconds on a busy
// disk where a record takes a fraction of a millisecond. Here the commit only wakes a thread
// of the checkpointer's own, which copies the log into the file on a connection of its own (a
// passive checkpoint: it never takes the writers' lock, so records go on meanwhile). The log
// is synced as often as before, once each 1000 pages it gains.
//
// The log starts over (from its first page) only at a commit that finds all of it copied:
// with records spaced out, the one after the thread's checkpoint; with records one after
// another, none may be. The log then grows, to the limit, where the committing connection
// waits for the thread's checkpoint in progress and copies the rest itself, as SQLite would;
// the same when the thread cannot keep up (a reader holding an old snapshot). The record that
// starts the log over still syncs it once (SQLite makes sure the new start is on disk first).

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "history/Sqlite.h"

namespace vorpa::history_schema {

// The log's length, in pages, at which it is copied into the file.
struct WalPages {
    // SQLite's default: the log is copied (and synced) each 1000 pages.
    int start = 1000;
    // Its bound when the thread falls behind: 40 MB of 4 KB pages.
    int limit = 10'000;
};

class WalCheckpointer {
  public:
    // Checkpoints the file at `path` (already checked private by the store); the thread starts
    // at the first commit that asks for it.
    explicit WalCheckpointer(std::string path, WalPages pages = {});
    // Lets a checkpoint in progress finish, then ends the thread.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Takes over the automatic checkpoint of `db` (the recording connection), which must stay
    // open as long as this object or until detach(db).
    void attach(sqlite3* db);
    static void detach(sqlite3* db);

    // Waits until the thread has completed `count` checkpoints that each copied the whole log
    // (false when `limit` passed first).
    bool waitForCheckpoints(std::uint64_t count, std::chrono::milliseconds limit) const;

  private:
    static int onCommit(void* self, sqlite3* db, const char* name, int pages);
    void request();
    void checkpointNow(sqlite3* db, const char* name);
    void run();

    const std::string path_;
    const WalPages pages_;
    // The log's length at which the next checkpoint is asked for; on the committing thread.
    int nextRequest_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Told when a checkpoint ends.
    mutable std::condition_variable done_;
    bool requested_ = false;
    // A checkpoint runs, on the thread or on the committing connection.
    bool running_ = false;
    bool stopping_ = false;
    std::uint64_t completed_ = 0;
    std::thread thread_;
};

}  // namespace vorpa::history_schema
