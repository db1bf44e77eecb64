#include "history/WalCheckpointer.h"

#include <utility>

namespace vorpa::history_schema {

WalCheckpointer::WalCheckpointer(std::string path, WalPages pages)
    : path_(std::move(path)), pages_(pages), nextRequest_(pages.start) {}

WalCheckpointer::~WalCheckpointer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WalCheckpointer::attach(sqlite3* db) {
    sqlite3_wal_hook(db, &WalCheckpointer::onCommit, this);
}

void WalCheckpointer::detach(sqlite3* db) {
    sqlite3_wal_hook(db, nullptr, nullptr);
}

bool WalCheckpointer::waitForCheckpoints(std::uint64_t count,
                                         std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, limit, [&] { return completed_ >= count; });
}

// Called by SQLite on the committing thread, after the commit, with the log's length.
int WalCheckpointer::onCommit(void* self, sqlite3* db, const char* name, int pages) {
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    if (pages >= checkpointer->pages_.limit) {
        checkpointer->checkpointNow(db, name);
        checkpointer->nextRequest_ = checkpointer->pages_.start;
    } else if (pages >= checkpointer->nextRequest_) {
        // Each further 1000 pages once more: the thread copies (and syncs) them as a whole.
        checkpointer->nextRequest_ = pages + checkpointer->pages_.start;
        checkpointer->request();
    } else if (pages < checkpointer->nextRequest_ - checkpointer->pages_.start) {
        checkpointer->nextRequest_ = checkpointer->pages_.start;  // the log started over
    }
    return SQLITE_OK;
}

// Records coming one after another leave the thread no moment in which the whole log is copied
// and no commit has followed, which is when the next commit starts the log over: the log grows
// meanwhile (synced by each of the thread's checkpoints). At the limit the committing
// connection waits for the thread's checkpoint in progress and copies the rest itself, so that
// the next commit starts the log over, as SQLite's own hook would.
void WalCheckpointer::checkpointNow(sqlite3* db, const char* name) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !running_; });
    running_ = true;
    lock.unlock();
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
    running_ = false;
    lock.unlock();
    done_.notify_all();
    wake_.notify_one();  // a request made meanwhile waited for this one
}

void WalCheckpointer::request() {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        requested_ = true;
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_one();
}

void WalCheckpointer::run() {
    sqlite::Connection db;
    // Never makes the file: one moved aside meanwhile is left alone.
    const int rc =
        db.open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW);
    if (rc == SQLITE_OK) {
        // The syncs of a checkpoint as the recording connection would make them.
        db.exec("PRAGMA synchronous=NORMAL");
        // Its own commits are none; and it never checkpoints on its own.
        sqlite3_wal_autocheckpoint(db.handle(), 0);
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return (requested_ && !running_) || stopping_; });
        if (stopping_) {
            break;
        }
        requested_ = false;
        running_ = true;
        lock.unlock();
        int logPages = 0;
        int copied = 0;
        const int done =
            db.isOpen() ? sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                    &logPages, &copied)
                        : SQLITE_CANTOPEN;
        lock.lock();
        running_ = false;
        if (done == SQLITE_OK && copied == logPages) {
            ++completed_;
        }
        done_.notify_all();
    }
    lock.unlock();
    // Closing it is not the last close of the file while the store's connection is open; when
    // it is, SQLite checkpoints once more and removes the log, as any last close does.
    db.close();
}

}  // namespace vorpa::history_schema
