#pragma once

// The history file: one SQLite database per user, written by the desktop client and vorpa-cli
// alike (both may write at the same time) and read by the history window and `vorpa-cli
// history`. One row per rental and per hold, to which the SMS, its code and what became of the
// number (released, blacklisted, held, a refusal) are attached later; rows of their own for
// logins, transfers, release-all, clear-blacklist, and for a release, blacklist or SMS that
// finds no rental of its number.
//
// Every call is safe from any thread (one connection, guarded). Nothing here throws: a call
// that fails says so through its result, and the action that recorded goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/HistoryStats.h"
#include "history/PrivateFolder.h"
#include "util/Clock.h"
#include "util/XdgDirs.h"

namespace vorpa {

// HistoryRow::outcome of a Rental or Hold row says what became of the number: empty while it is
// held (or nothing more was heard of it), else kOutcomeReleased, kOutcomeBlacklisted or
// kOutcomeHeld (history/HistoryRecorder.h). A refused rental keeps the service's keyword (for
// example "max_count_disable") and has no number; a refused hold keeps its keyword too. Rows of
// their own say "ok", kOutcomeReleased or kOutcomeBlacklisted, or the refusal.

// One row as the window and the CLI show it. Texts are UTF-8; a field the kind does not use
// is empty (times 0).
//
// What a row stands for, by its kind. Rental and Hold rows collect their number's SMS and
// outcome; the other kinds are events of their own.
//   Rental:         account, projectId, projectTitle, price, number; later sms, code, outcome
//   Hold:           the number kept for projectId (the next project); later sms, code, outcome
//   Login:          account, service
//   Transfer:       account, peer, amount, outcome
//   ReleaseAll:     account, outcome
//   ClearBlacklist: account, projectId, outcome
//   Release, Blacklist, Sms: only when no rental of the number is on record (or the action
//                   was refused: a refused release or blacklist is a row of its own, its
//                   outcome the refusal, and the rental stays open)
struct HistoryRow {
    std::int64_t id = 0;  // stable for the file's life; grows with each new row
    HistoryKind kind = HistoryKind::Rental;
    std::int64_t timeMs = 0;  // when the row's action happened (ms since the Unix epoch)
    std::string account = {};
    std::string service = {};
    std::string projectId = {};
    std::string projectTitle = {};
    std::string price = {};  // the project's price when rented ("0.50"); empty when unknown
    std::string number = {};
    std::string sms = {};
    std::string code = {};
    std::int64_t smsTimeMs = 0;  // when the SMS arrived
    std::string peer = {};
    std::string amount = {};
    std::string outcome = {};
    std::int64_t outcomeTimeMs = 0;  // when the outcome was recorded

    bool operator==(const HistoryRow&) const = default;
};

// Which rows a query selects; every part left empty selects all. Parts combine with AND.
struct HistoryFilter {
    // Case-insensitive (ASCII letters) substring of the number, project ID or title, code or
    // SMS. Reads every row in range: for numbers prefer `number`.
    std::string text = {};
    // The number, or the first digits of it (uses the number index: fast on any size).
    std::string number = {};
    // Exactly this project ID.
    std::string projectId = {};
    // Rows with sinceMs <= timeMs < untilMs (0: no bound on that side).
    std::int64_t sinceMs = 0;
    std::int64_t untilMs = 0;
};

// Where a page ends: the next page starts after this row (keyset pagination, newest first).
// A default cursor starts at the newest row.
struct HistoryCursor {
    std::int64_t timeMs = 0;
    std::int64_t id = 0;
    bool atStart() const { return id == 0; }
};

struct HistoryPage {
    std::vector<HistoryRow> rows;  // newest first
    HistoryCursor next;            // pass to the next call; meaningful only when more
    bool more = false;             // rows beyond this page may exist
};

// Rentals and spending per project in a filtered range (Rental and Hold rows with a number).
struct ProjectTotals {
    std::string projectId = {};
    std::string projectTitle = {};  // the title of its newest row
    std::int64_t rentals = 0;
    std::int64_t smsReceived = 0;  // of which an SMS arrived
    // Of which the service kept the price: an SMS arrived, or the number is still held (one
    // given back before its SMS is refunded). Counted when the price is known.
    std::int64_t pricedRentals = 0;
    // The sum of those prices in ten-thousandths (history/HistoryPrice.h: formatPrice shows it).
    std::int64_t spentUnits = 0;

    bool operator==(const ProjectTotals&) const = default;
};

// What opening the file found; the caller tells the user once when `message()` says something.
enum class HistoryOpenState {
    Ready,        // readable and writable (the file may not exist yet: made on the first write)
    ReadOnly,     // written by a newer version of the program: read, never changed
    MovedAside,   // the file was damaged or not a history: kept as brokenPath, a new one begun
    Unavailable,  // cannot be read or made (folder or file not the user's own, I/O error)
};

struct HistoryOpenResult {
    HistoryOpenState state = HistoryOpenState::Ready;
    std::string path = {};        // the history file
    std::string brokenPath = {};  // MovedAside: where the old file went
    std::string detail = {};      // why, for Unavailable and ReadOnly (UTF-8, may be empty)
    PrivacyFault fault = PrivacyFault::None;  // Unavailable: the folder or file is not private
    std::string faultPath = {};               // ... and which one
};

// The one-line notice for a state other than Ready ("历史记录..."); empty for Ready.
// `english` picks the English text (vorpa-cli --lang en).
std::string historyOpenMessage(const HistoryOpenResult& result, bool english = false);
// The notice when a record could not be saved.
std::string historySaveFailedMessage(bool english = false);

// $XDG_DATA_HOME/vorpa-sms/history.db (util/XdgDirs.h); empty when no home folder is known.
std::string historyFilePath(const EnvironmentLookup& environment);

struct HistoryStoreOptions {
    // Rows older than this many days are deleted once, when the store opens; 0 keeps all.
    int keepDays = 90;
    // The program's clock, whose wall time stamps records, heartbeats and the keeping; it
    // outlives the store. Null: the system's.
    const Clock* clock = nullptr;
    // Asked while a statement runs: true ends it, and the call that ran it fails (a signal to
    // the command line, a window ending its reading thread). Null: never.
    std::function<bool()> stopRequested = nullptr;
    // The longest one statement may run before it is ended and its call fails (a minute, as
    // sqlite::kStatementLimit: far beyond any query of a real history).
    long long statementLimitMs = 60'000;
    // An older file is brought forward to this build's layout in one transaction, held to a
    // deadline of its own (history/MigrationRun.h: half an hour; stopRequested still ends it).
    // Ended early it is rolled back, the file left at its version.
    long long migrationLimitMs = 30LL * 60 * 1000;
    // Told how far a migration has come, 0 to 100, as it grows; on the thread running it.
    std::function<void(int percent)> migrationProgress = nullptr;
    // Rows read by one statement of a migration (progress is told after each).
    std::int64_t migrationSliceRows = 20'000;
    // A file that needs migrating is migrated on a thread of the store's own, and open()
    // returns at once (a window stays usable). Until it is done reads find nothing and records
    // wait in memory; they are written after it, in their order, at their times. A store that
    // goes while records wait lets the migration finish first; without, it stops it.
    bool migrateInBackground = false;
};

class HistoryStore final : public HistoryRecorder {
  public:
    // Opens (or prepares to make) the history at `path`. Never fails outright: the result's
    // state says what could be done, and an unusable store records nothing and reads no rows.
    static std::unique_ptr<HistoryStore> open(const std::string& path,
                                              const HistoryStoreOptions& options = {});
    ~HistoryStore() override;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // How far a migration running in the background has come (0 to 100); -1 when none runs.
    int migrationPercent() const;

    // What the store found (a copy: a later record may find the file damaged and move it aside).
    HistoryOpenResult openResult() const;
    bool writable() const;

    // HistoryRecorder: keeps `event` (one transaction). False when it could not be saved,
    // recording is read-only or the store is unavailable.
    bool record(const HistoryEvent& event) override;
    // historyOpenMessage of what the store found when it opened the file, or later (a file
    // found damaged while recording is moved aside too), once.
    std::string takeNotice(bool english) override;

    // Up to `limit` rows matching `filter` after `cursor`, newest first.
    HistoryPage page(const HistoryFilter& filter, const HistoryCursor& cursor = {},
                     int limit = 200) const;
    // How many rows match `filter`.
    std::int64_t count(const HistoryFilter& filter) const;
    // One row by its id (to refresh a shown row); nullopt when it is gone.
    std::optional<HistoryRow> row(std::int64_t id) const;
    // Per project, the rentals and spending of the rows `filter` selects; most rentals first.
    std::vector<ProjectTotals> totals(const HistoryFilter& filter) const;
    // Per project and for all, the statistics of the rentals `filter` selects
    // (history/HistoryStats.h); read from the day aggregates, and from the rows only for the
    // parts of a day at the period's ends.
    HistoryStats stats(const StatsFilter& filter) const;
    // The spend of the rentals `filter` selects per day, the days counted from the epoch with
    // `utcOffsetMs` added to each time (the local time zone's offset: local days); days
    // without spend are left out. Reads the rows of the period.
    std::vector<std::pair<std::int64_t, std::int64_t>> spendByDay(const StatsFilter& filter,
                                                                  std::int64_t utcOffsetMs) const;
    // The accounts with rentals on record, by name: for an account filter.
    std::vector<std::string> accounts() const;
    // The projects on record (ID and newest title), by title: for a project filter.
    std::vector<ProjectTotals> projects() const;

    // A number that changes whenever this store or another process committed a change since
    // the last call that returned it: poll it cheaply to refresh a view.
    std::uint64_t changeStamp() const;

    // Deletes every row and clears the freed pages from the file. False on failure.
    bool forget();
    // Deletes rows older than `days` days (0: none); returns how many were deleted, or -1.
    std::int64_t prune(int days);

    // The inside, opaque here (history/HistoryStoreImpl.h).
    struct Impl;

  private:
    // The numbers still held, on the same file and connection (history/HeldNumberStore.h).
    friend class HeldNumberStore;

    explicit HistoryStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorpa
