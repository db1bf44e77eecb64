#pragma once

// The inside of HistoryStore, shared by its writing half (HistoryStore.cpp) and its reading
// half (HistoryQueries.cpp). Every member is used under `mutex`.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "history/HistorySchema.h"
#include "history/HistoryStore.h"
#include "history/Sqlite.h"

namespace vorpa {

struct HistoryStore::Impl {
    std::string path;
    HistoryStoreOptions options;
    HistoryOpenResult result;
    // The state last told through takeNotice, so that each is told once.
    bool noticeTaken = false;

    std::mutex mutex;
    sqlite::Connection db;
    bool readOnly = false;
    // Prepared statements by their SQL, kept for the connection's life.
    std::map<std::string, sqlite::Statement, std::less<>> statements;

    // changeStamp: what was seen when it last answered.
    std::int64_t seenDataVersion = -1;
    std::uint64_t ownCommits = 0;
    std::uint64_t seenOwnCommits = 0;
    std::uint64_t stamp = 0;

    std::int64_t now() const;

    // Opens the file when it is not open yet. `toWrite`: make the folder and file when missing
    // (else a missing file leaves the store closed and reads find nothing).
    bool connect(bool toWrite);
    void disconnect();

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

// HistoryStore::stats with `mutex` held by the caller.
HistoryStats statsLocked(HistoryStore::Impl& d, const StatsFilter& filter);

// Columns of a HistoryRow, in the order readRow reads them: select them as
// "SELECT <kRowColumns> FROM entries e LEFT JOIN projects p ON p.id = e.project".
extern const std::string_view kRowColumns;
HistoryRow readRow(const sqlite::Statement& statement);

}  // namespace vorpa
