/*
 * Writes rental events into an SQLite history and looks after the file they live in: opening,
 * checking, replacing, pruning and clearing it. The connection is made lazily: record, prune,
 * forget and changeStamp go through Impl::connect(), which checks that the folder and file are
 * private before openFile() touches the database. A recorded event passes from record() to
 * recordLocked(), which opens a transaction and hands it to an EventWriter; that either updates
 * the newest rental or hold of the number or inserts a row. The connection, the statement cache
 * and the open result are shared state in Impl, so the functions ending in "Locked" expect the
 * caller to hold its mutex. While a background migration runs, connect() refuses and record()
 * queues events in memory.
 */
#include "history/HistoryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "history/HistoryPrice.h"
#include "history/HistorySchema.h"
#include "history/HistoryStoreImpl.h"
#include "history/SchemaObjects.h"
#include "util/ParentFolder.h"

namespace vorpa {
namespace {

namespace schema = history_schema;

// Long enough for the other writer's short transactions to end, short enough that a stuck one
// does not hang an action for long.
constexpr int kBusyTimeoutMs = 10000;
constexpr std::int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

// Uses lstat, so a symbolic link counts as existing even when its target is missing. connect()
// then goes on to the file check for it, and moveAside() will not pick its name.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// "20240131-235959" in local time.
std::string fileTimeStamp(std::int64_t ms) {
    // Whole seconds only: 1500 ms becomes 1. Two files moved aside within one second therefore get
    // the same stamp, which moveAside() resolves with a counter.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// SQLite keeps the primary code in the low byte and details above it. SQLITE_BUSY_SNAPSHOT is 517,
// and 517 & 0xFF is 5, SQLITE_BUSY, so extended codes are retried like the plain ones.
bool isBusy(int rc) {
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

// The outcome an event leaves on its own row when it succeeded.
std::string_view ownRowOutcome(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Release:
        case HistoryKind::ReleaseAll:
            return kOutcomeReleased;
        case HistoryKind::Blacklist:
            return kOutcomeBlacklisted;
        default:
            return kOutcomeOk;
    }
}

// Works by exclusion: a word other than the four known outcomes is taken as the service's refusal
// keyword. A new success outcome must be added here, or its events would be stored as refused.
bool isRefusal(std::string_view outcome) {
    return outcome != kOutcomeOk && outcome != kOutcomeReleased && outcome != kOutcomeBlacklisted &&
           outcome != kOutcomeHeld;
}

// Writes one event inside the caller's transaction.
class EventWriter {
  public:
    EventWriter(HistoryStore::Impl& store, const HistoryEvent& event, std::int64_t timeMs)
        : store_(store), event_(event), time_(timeMs) {}

    // Returns SQLITE_OK or an SQLite error code. Neither this nor the helpers commit or roll back,
    // so after an error the caller has to undo whatever was already changed.
    int write();

  private:
    // A rental or hold row as it was read before this event changed anything. An absent sms or
    // outcome means the column is NULL, that is, still open to be filled; project 0 means the row
    // has none.
    struct Target {
        std::int64_t id = 0;
        std::int64_t timeMs = 0;
        std::optional<std::string> sms;
        std::optional<std::string> outcome;
        std::int64_t project = 0;
    };

    int insert(HistoryKind kind, std::int64_t project, std::string_view number,
               std::string_view sms, std::string_view code, std::string_view outcome);
    int projectRef(std::int64_t& ref);
    int newestOfNumber(std::optional<Target>& target);
    int attachSms(const Target& target);
    int setOutcome(const Target& target, std::string_view outcome);
    int releaseOpenRows();
    int writeSms();
    int writeHold(const std::optional<Target>& rented);

    // Both references are borrowed, so a writer must not outlive the recordLocked() call that made
    // it.
    HistoryStore::Impl& store_;
    const HistoryEvent& event_;
    std::int64_t time_;
};

// Adds one row stamped with the event's time. Account, peer, amount and service come straight from
// the event, while the other values are parameters because callers blank some of them, such as the
// number of a refused rental.
int EventWriter::insert(HistoryKind kind, std::int64_t project, std::string_view number,
                        std::string_view sms, std::string_view code, std::string_view outcome) {
    sqlite::Statement* s = store_.statement(
        "INSERT INTO entries(kind, time, account, project, number, sms, code, sms_after, "
        "outcome, peer, amount, service) VALUES(:kind, :time, :account, :project, :number, "
        ":sms, :code, :sms_after, :outcome, :peer, :amount, :service)");
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":kind", schema::kindCode(kind));
    s->bind(":time", time_);
    s->bindTextOrNull(":account", event_.account);
    // Left unbound, the parameter is NULL in SQLite. That keeps "no project" out of the ids
    // pruneLocked() compares against, and newestOfNumber() turns it back into 0.
    if (project != 0) {
        s->bind(":project", project);
    }
    s->bindTextOrNull(":number", number);
    s->bindTextOrNull(":sms", sms);
    s->bindTextOrNull(":code", code);
    // sms_after is a distance from the row's own time. An SMS stored with its own row arrived at
    // that time, hence 0; without an SMS the column stays NULL.
    if (!sms.empty()) {
        s->bind(":sms_after", std::int64_t{0});
    }
    s->bindTextOrNull(":outcome", outcome);
    s->bindTextOrNull(":peer", event_.peer);
    s->bindTextOrNull(":amount", event_.amount);
    s->bindTextOrNull(":service", event_.service);
    const int rc = s->step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The projects row for the event's project, made when new; 0 without a project ID. A title or
// price the event does not bring is the newest one on record for the same project ID (vorpa-cli
// rents without loading the project list).
int EventWriter::projectRef(std::int64_t& ref) {
    ref = 0;
    if (event_.projectId.empty()) {
        return SQLITE_OK;
    }
    // Title and price are completed separately, so they may come from two different projects rows.
    // They must be complete before the exact lookup below, or an event lacking them would add a
    // second row with an empty title or no price.
    std::string title = event_.projectTitle;
    std::optional<std::int64_t> price = parsePrice(event_.price);
    if (title.empty()) {
        sqlite::Statement* s = store_.statement(
            "SELECT title FROM projects WHERE project_id = :project_id AND title <> '' "
            "ORDER BY id DESC LIMIT 1");
        if (s == nullptr) {
            return SQLITE_ERROR;
        }
        s->bind(":project_id", event_.projectId);
        if (s->step() == SQLITE_ROW) {
            title = s->columnText(0);
        }
    }
    if (!price) {
        sqlite::Statement* s = store_.statement(
            "SELECT price FROM projects WHERE project_id = :project_id AND price IS NOT NULL "
            "ORDER BY id DESC LIMIT 1");
        if (s == nullptr) {
            return SQLITE_ERROR;
        }
        s->bind(":project_id", event_.projectId);
        if (s->step() == SQLITE_ROW) {
            price = s->columnInt(0);
        }
    }
    // Price is compared with IS because "= NULL" matches nothing in SQL; a project of unknown
    // price would otherwise get a new row on every event. A changed title or price does make a new
    // row, so older entries keep the values they were recorded with.
    sqlite::Statement* find = store_.statement(
        "SELECT id FROM projects WHERE project_id = :project_id AND title = :title AND "
        "price IS :price ORDER BY id DESC LIMIT 1");
    if (find == nullptr) {
        return SQLITE_ERROR;
    }
    find->bind(":project_id", event_.projectId);
    find->bind(":title", title);
    if (price) {
        find->bind(":price", *price);
    }
    int rc = find->step();
    if (rc == SQLITE_ROW) {
        ref = find->columnInt(0);
        return SQLITE_OK;
    }
    if (rc != SQLITE_DONE) {
        return rc;
    }
    sqlite::Statement* add = store_.statement(
        "INSERT INTO projects(project_id, title, price) VALUES(:project_id, :title, :price)");
    if (add == nullptr) {
        return SQLITE_ERROR;
    }
    add->bind(":project_id", event_.projectId);
    add->bind(":title", title);
    if (price) {
        add->bind(":price", *price);
    }
    rc = add->step();
    if (rc != SQLITE_DONE) {
        return rc;
    }
    // Has to follow the insert directly, since the value belongs to the connection's latest
    // insert.
    ref = sqlite3_last_insert_rowid(store_.db.handle());
    return SQLITE_OK;
}

// The newest rental or hold of the event's number: where its SMS and outcome belong.
int EventWriter::newestOfNumber(std::optional<Target>& target) {
    // No match is not an error: target stays empty and the result is SQLITE_OK. The row found may
    // already have an SMS or an outcome, so callers test those before they write.
    target.reset();
    if (event_.number.empty()) {
        return SQLITE_OK;
    }
    // Built once, on the first call. Ordering by id after time settles rows of the same
    // millisecond in favour of the one inserted last.
    static const std::string sql =
        "SELECT id, time, sms, outcome, coalesce(project, 0) FROM entries "
        "WHERE number = :number AND " +
        schema::numberRowKinds() + " ORDER BY time DESC, id DESC LIMIT 1";
    sqlite::Statement* s = store_.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":number", event_.number);
    const int rc = s->step();
    if (rc == SQLITE_ROW) {
        Target found;
        found.id = s->columnInt(0);
        found.timeMs = s->columnInt(1);
        if (!s->columnIsNull(2)) {
            found.sms = s->columnText(2);
        }
        if (!s->columnIsNull(3)) {
            found.outcome = s->columnText(3);
        }
        found.project = s->columnInt(4);
        target = std::move(found);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Fills the SMS columns of an existing row, overwriting what is there; writeSms() calls it only
// when the row has no SMS yet.
int EventWriter::attachSms(const Target& target) {
    sqlite::Statement* s = store_.statement(
        "UPDATE entries SET sms = :sms, code = :code, sms_after = :sms_after WHERE id = :id");
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":sms", event_.sms);
    s->bindTextOrNull(":code", event_.code);
    // Stored relative to the row's time: a rental at 1,000,000 whose SMS comes at 1,045,000 gets
    // 45,000.
    s->bind(":sms_after", time_ - target.timeMs);
    s->bind(":id", target.id);
    const int rc = s->step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Overwrites without looking at the old value. Callers check that the outcome is still absent, so
// the first outcome a row receives is the one that stays.
int EventWriter::setOutcome(const Target& target, std::string_view outcome) {
    sqlite::Statement* s = store_.statement(
        "UPDATE entries SET outcome = :outcome, outcome_after = :outcome_after WHERE id = :id");
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":outcome", outcome);
    s->bind(":outcome_after", time_ - target.timeMs);
    s->bind(":id", target.id);
    const int rc = s->step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Release-all gave back every number the account held.
int EventWriter::releaseOpenRows() {
    // The open rows' condition as entries_open has it, so that the index finds them.
    static const std::string sql =
        "UPDATE entries SET outcome = :released, outcome_after = :now - time "
        "WHERE outcome IS NULL AND " +
        schema::numberRowKinds() + " AND account IS :account";
    sqlite::Statement* s = store_.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":released", kOutcomeReleased);
    s->bind(":now", time_);
    // A missing account is bound as NULL, and the IS comparison then selects the rows that were
    // recorded without an account as well.
    s->bindTextOrNull(":account", event_.account);
    const int rc = s->step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A hold: the rental's outcome becomes "held" and a new row for the next project begins, to
// which the next SMS belongs.
int EventWriter::writeHold(const std::optional<Target>& rented) {
    int rc = SQLITE_OK;
    // A row that already has an outcome keeps it, for example when the number was released before
    // the hold was reported. The new hold row is inserted either way.
    if (rented && !rented->outcome) {
        rc = setOutcome(*rented, kOutcomeHeld);
    }
    std::int64_t project = 0;
    if (rc == SQLITE_OK) {
        rc = projectRef(project);
    }
    if (rc == SQLITE_OK) {
        // The new row carries no SMS and no outcome, which makes it an open row. Being the newest
        // of its number, it is what newestOfNumber() returns for the following SMS or release.
        rc = insert(HistoryKind::Hold, project, event_.number, {}, {}, {});
    }
    return rc;
}

// Handles an SMS event in two independent steps: first the text, then what the same event says
// became of the number. The row is looked up once at the start, so both steps refer to the rental
// as it stood before this event.
int EventWriter::writeSms() {
    std::optional<Target> rented;
    int rc = newestOfNumber(rented);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // A refusal gets a row of its own under the rental's project, and the rental stays open unless
    // the refusal says the number is not held.
    if (isRefusal(event_.outcome)) {
        rc = insert(HistoryKind::Sms, rented ? rented->project : 0, event_.number, {}, {},
                    event_.outcome);
        if (rc == SQLITE_OK && event_.outcome == kOutcomeNotHeld && rented && !rented->outcome) {
            rc = setOutcome(*rented, kOutcomeNotHeld);  // the service holds it no more
        }
        return rc;
    }
    // If the rental already has this very text, neither branch applies and no row is added. With
    // "A" on record, a second "A" changes nothing, while "B" becomes an Sms row in the same
    // project. The outcome below is still handled in both cases.
    if (!event_.sms.empty()) {
        if (rented && !rented->sms) {
            rc = attachSms(*rented);
        } else if (!rented || *rented->sms != event_.sms) {
            // A second, different SMS to the same rental, or one without a rental on record.
            rc = insert(HistoryKind::Sms, rented ? rented->project : 0, event_.number, event_.sms,
                        event_.code, {});
        }
    }
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Comes after the SMS was stored, so that text stays with the old rental and only later ones
    // go to the row writeHold() begins.
    if (event_.outcome == kOutcomeReleased && rented && !rented->outcome) {
        rc = setOutcome(*rented, kOutcomeReleased);
    } else if (event_.outcome == kOutcomeHeld) {
        rc = writeHold(rented);
    }
    return rc;
}

int EventWriter::write() {
    const HistoryKind kind = event_.kind;
    const bool refused = isRefusal(event_.outcome);
    std::int64_t project = 0;
    std::optional<Target> rented;
    int rc = SQLITE_OK;
    switch (kind) {
        case HistoryKind::Rental:
            rc = projectRef(project);
            if (rc == SQLITE_OK) {
                // A refused rental is stored without its number. Later events could otherwise find
                // it through newestOfNumber() and attach an SMS to a rental that never took place.
                rc = insert(kind, project, refused ? std::string_view() : event_.number, {}, {},
                            refused ? std::string_view(event_.outcome) : std::string_view());
            }
            return rc;
        case HistoryKind::Sms:
            return writeSms();
        case HistoryKind::Hold:
            // A refused hold changes nothing about the rental: its row only records the keyword,
            // and the open rental is not closed.
            if (refused) {
                rc = projectRef(project);
                return rc == SQLITE_OK
                           ? insert(kind, project, event_.number, {}, {}, event_.outcome)
                           : rc;
            }
            rc = newestOfNumber(rented);
            return rc == SQLITE_OK ? writeHold(rented) : rc;
        case HistoryKind::Release:
        case HistoryKind::Blacklist:
            rc = newestOfNumber(rented);
            // The ordinary case ends here with an update and no new row. With no rental on record,
            // or one whose outcome is already set, control goes on to the insert at the end so
            // that the action still leaves a trace.
            if (rc == SQLITE_OK && !refused && rented && !rented->outcome) {
                return setOutcome(*rented, ownRowOutcome(kind));
            }
            if (rc == SQLITE_OK && kind == HistoryKind::Release &&
                event_.outcome == kOutcomeNotHeld && rented && !rented->outcome) {
                // Nothing to release: the service holds it no more. The refusal keeps its row.
                rc = setOutcome(*rented, kOutcomeNotHeld);
            }
            break;
        case HistoryKind::ReleaseAll:
            if (!refused) {
                // Closes the open rows first and then falls through to a row for the action
                // itself. When refused, the numbers are still held, so those rows stay open.
                rc = releaseOpenRows();
            }
            break;
        case HistoryKind::Login:
        case HistoryKind::ClearBlacklist:
        case HistoryKind::Transfer:
            break;
    }
    if (rc == SQLITE_OK) {
        rc = projectRef(project);
    }
    if (rc == SQLITE_OK && project == 0 && rented) {
        // A row of its own about a rented number belongs to the rental's project.
        project = rented->project;
    }
    if (rc == SQLITE_OK) {
        rc = insert(kind, project, event_.number, {}, {},
                    refused ? std::string_view(event_.outcome) : ownRowOutcome(kind));
    }
    return rc;
}

}  // namespace

std::string historyFilePath(const EnvironmentLookup& environment) {
    return xdgAppFile(XdgBase::Data, "history.db", environment);
}

std::int64_t HistoryStore::Impl::now() const {
    return options.clock != nullptr ? options.clock->wallMs() : systemClock.wallMs();
}

// The progress callback captures this Impl, so the options must not be used after it is gone. The
// wrapper also makes the callback valid to call when the user supplied none.
history_schema::MigrationOptions HistoryStore::Impl::migrationOptions() const {
    return {.progress =
                [this](int percent) {
                    if (options.migrationProgress) {
                        options.migrationProgress(percent);
                    }
                },
            .sliceRows = options.migrationSliceRows,
            .limit = std::chrono::milliseconds(options.migrationLimitMs)};
}

// Hands out a cached statement, prepared at first use and keyed by its SQL text. Callers leave
// parameters unbound to mean NULL, which relies on reset() dropping the values of the last use.
// Asking twice for the same text gives the same statement, so a result must be read before the
// next request. The pointer is good until the cache is cleared.
sqlite::Statement* HistoryStore::Impl::statement(std::string_view sql) {
    auto found = statements.find(sql);
    if (found == statements.end()) {
        sqlite::Statement prepared;
        if (prepared.prepare(db, sql, true) != SQLITE_OK) {
            return nullptr;
        }
        found = statements.emplace(std::string(sql), std::move(prepared)).first;
    }
    found->second.reset();
    return &found->second;
}

// A SELECT that stopped at its first row is still running as far as SQLite is concerned and keeps
// its read snapshot. recordLocked() calls this before COMMIT so that the snapshot ends with the
// transaction.
void HistoryStore::Impl::resetStatements() {
    for (auto& [sql, prepared] : statements) {
        prepared.reset();
    }
}

void HistoryStore::Impl::startCheckpointer() {
    checkpointer = std::make_unique<history_schema::WalCheckpointer>(path);
    checkpointer->attach(db.handle());
}

void HistoryStore::Impl::stopCheckpointer() {
    if (checkpointer && db.isOpen()) {
        history_schema::WalCheckpointer::detach(db.handle());
    }
    checkpointer.reset();
}

// The order matters: detaching needs the open handle, and prepared statements have to be gone
// before SQLite can fully close a connection.
void HistoryStore::Impl::disconnect() {
    stopCheckpointer();
    statements.clear();
    db.close();
}

// Records which folder or file failed the privacy check. The same fault met again on a later call
// does not raise the notice a second time.
void HistoryStore::Impl::setUnavailable(const PrivacyCheck& check) {
    if (result.state != HistoryOpenState::Unavailable || result.fault != check.fault ||
        result.faultPath != check.path) {
        noticeTaken = false;  // a new fault is told again
    }
    result.state = HistoryOpenState::Unavailable;
    result.fault = check.fault;
    result.faultPath = check.path;
}

// Keeps a damaged or foreign file (and its journal) beside the new history, never deleting it.
void HistoryStore::Impl::moveAside() {
    // Closed before the rename so that this connection does no further work on files whose names
    // are about to change.
    disconnect();
    std::string broken = path + ".broken-" + fileTimeStamp(now());
    // rename() replaces an existing target silently, so a free name is searched first:
    // "history.db.broken-20240131-235959", then the same with "-2", "-3" and so on.
    for (int n = 2; exists(broken); ++n) {
        broken = path + ".broken-" + fileTimeStamp(now()) + "-" + std::to_string(n);
    }
    // SQLite finds the journal by the database's name, so "-wal" has to be renamed along with it
    // or its committed content would be lost to the old file and met by the new one. The "-shm"
    // file is only an index SQLite can rebuild, so it is dropped.
    if (::rename(path.c_str(), broken.c_str()) != 0) {
        return;
    }
    ::rename((path + "-wal").c_str(), (broken + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    result.state = HistoryOpenState::MovedAside;
    result.brokenPath = broken;
}

// A file holding a trigger, a view or a table or index this program does not make is another
// program's (or was made to act on ours): it is moved aside before any statement of ours can
// set it off.
int HistoryStore::Impl::checkOwnObjects(schema::FileFacts& facts) {
    // The return value only tells whether the reading worked. The verdict is given through
    // facts.kind, so an alien object yields SQLITE_OK together with Foreign, which openFile()
    // treats as a file to move aside.
    schema::KnownLayouts layouts;
    int rc = schema::knownLayouts(layouts);
    std::int64_t version = 0;
    schema::SchemaObjects objects;
    if (rc == SQLITE_OK) {
        rc = schema::readObjects(db, version, objects);
    }
    if (rc == SQLITE_OK && !schema::ownObjects(layouts, version, objects)) {
        facts.kind = schema::FileKind::Foreign;
    }
    return rc;
}

bool HistoryStore::Impl::openExisting(bool readOnlyFile) {
    // There is no CREATE flag: the file must exist already, made beforehand by makePrivateFile().
    // NOMUTEX leaves locking to the store's own mutex, and NOFOLLOW refuses a path that is a
    // symbolic link.
    const int flags = (readOnlyFile ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    db.setGuard({.stopRequested = options.stopRequested,
                 .limit = std::chrono::milliseconds(options.statementLimitMs)});
    int rc = db.open(path, flags);
    if (rc != SQLITE_OK) {
        result.state = HistoryOpenState::Unavailable;
        result.detail = sqlite3_errstr(rc);
        return false;
    }
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    readOnly = readOnlyFile;
    return true;
}

// Opens the file and decides what to do with its content. Success leaves result.state untouched,
// so a MovedAside set on the first pass survives for the notice. The second pass exists for the
// new file put in place of a bad one; there is no third.
bool HistoryStore::Impl::openFile() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!openExisting(false)) {
            return false;
        }
        schema::FileFacts facts;
        int rc = schema::inspect(db, facts);
        if (rc == SQLITE_OK && facts.kind == schema::FileKind::History) {
            rc = checkOwnObjects(facts);
        }
        if (rc == SQLITE_OK && facts.kind == schema::FileKind::History &&
            facts.version > schema::kCurrentVersion) {
            // A newer build's file: read it as it is, never change or downgrade it.
            disconnect();
            if (!openExisting(true)) {
                return false;
            }
            result.state = HistoryOpenState::ReadOnly;
            result.detail = "version " + std::to_string(facts.version);
            return true;
        }
        if (rc == SQLITE_OK && facts.kind != schema::FileKind::Foreign) {
            // WAL lets the desktop and vorpa-cli read and write at once; NORMAL syncs at
            // checkpoints only, which loses nothing when a process dies.
            for (int tries = 0; tries < 50; ++tries) {
                // Changing the journal mode needs the file to itself, so it can fail while another
                // process is connected. The sleeps add up to at most 50 x 20 ms, one second,
                // beyond what the busy timeout waits.
                std::int64_t ignored = 0;
                rc = db.queryInt("PRAGMA journal_mode=WAL", ignored);
                if (!isBusy(rc)) {
                    break;
                }
                sqlite3_sleep(20);
            }
            if (rc == SQLITE_OK) {
                rc = db.exec("PRAGMA synchronous=NORMAL; PRAGMA secure_delete=FAST;");
            }
            // Returns false although nothing is wrong; the migrating flag is what tells open() to
            // start the background thread. The connection is closed first, leaving the file to the
            // migrator.
            if (rc == SQLITE_OK && deferMigration && facts.kind == schema::FileKind::History &&
                facts.version < schema::kCurrentVersion) {
                // Left to the migrator; the store connects when it is done.
                migrating = true;
                disconnect();
                return false;
            }
            if (rc == SQLITE_OK) {
                rc = schema::prepare(db, migrationOptions());
            }
            if (rc == SQLITE_OK) {
                startCheckpointer();
                return true;
            }
        }
        // Only damage and foreign content lead to a replacement. A lock, a full disk or an ended
        // statement says nothing about the file, so it is left in place and reported as
        // unavailable.
        if (rc != SQLITE_OK && !sqlite::isDamagedFileCode(rc)) {
            result.state = HistoryOpenState::Unavailable;
            result.detail = sqlite3_errstr(rc);
            disconnect();
            return false;
        }
        // Damaged, not SQLite at all, or another program's database.
        if (!moveAsideAndMakeNew()) {
            return false;
        }
    }
    return false;
}

bool HistoryStore::Impl::moveAsideAndMakeNew() {
    moveAside();
    if (result.state != HistoryOpenState::MovedAside) {
        result.state = HistoryOpenState::Unavailable;
        result.detail = "cannot move the damaged file aside";
        return false;
    }
    // The replaced file is news even if an earlier notice was already shown.
    noticeTaken = false;
    // The empty file must be there before the next open, because openExisting() does not create
    // one.
    const PrivacyCheck made = makePrivateFile(path);
    if (!made.ok()) {
        setUnavailable(made);
        return false;
    }
    return true;
}

bool HistoryStore::Impl::startAfresh() {
    return moveAsideAndMakeNew() && openFile();
}

// Safe to call before every operation, since an open connection returns at once. With toWrite it
// makes a missing folder and file; without it nothing is created, so merely reading leaves no
// trace on disk.
bool HistoryStore::Impl::connect(bool toWrite) {
    if (db.isOpen()) {
        return true;
    }
    // The migrator works on the file meanwhile, and after a failed migration this store does not
    // try the file again.
    if (migrating || migrationFailed) {
        return false;
    }
    const std::string folder = parentFolder(path);
    const PrivacyCheck folderCheck =
        toWrite ? makePrivateFolder(folder) : checkPrivateFolder(folder);
    if (!folderCheck.ok()) {
        setUnavailable(folderCheck);
        return false;
    }
    // A missing file is no fault: the state is not changed, and the first record makes the file.
    if (!exists(path) && !toWrite) {
        return false;
    }
    const PrivacyCheck fileCheck = toWrite ? makePrivateFile(path) : checkPrivateFile(path);
    if (!fileCheck.ok()) {
        setUnavailable(fileCheck);
        return false;
    }
    // Cleared before openFile(), which sets a state only when it has something to report; the old
    // fault would otherwise remain after a successful open.
    if (result.state == HistoryOpenState::Unavailable) {
        // Fixed since: the folder and file are private again.
        result = HistoryOpenResult();
        result.path = path;
    }
    return openFile();
}

HistoryStore::HistoryStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HistoryStore::~HistoryStore() {
    // Comes first because the migration works on this Impl and may still have queued records to
    // write.
    endMigration(*impl_);
    // Before the connection's last close, which checkpoints once more.
    impl_->stopCheckpointer();
}

std::unique_ptr<HistoryStore> HistoryStore::open(const std::string& path,
                                                 const HistoryStoreOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->options = options;
    impl->result.path = path;
    std::unique_ptr<HistoryStore> store(new HistoryStore(std::move(impl)));
    Impl& d = *store->impl_;
    if (path.empty()) {
        d.result.state = HistoryOpenState::Unavailable;
        d.result.detail = "no home folder";
        return store;
    }
    const std::lock_guard lock(d.mutex);
    // An existing file is opened now (and pruned); a missing one is made by the first record.
    if (exists(path)) {
        // Set for this one attempt only. A connection made later by another call migrates in
        // place, on the thread that asked.
        d.deferMigration = options.migrateInBackground;
        if (d.connect(false)) {
            pruneLocked(d, options.keepDays);
        }
        d.deferMigration = false;
        if (d.migrating) {
            startMigration(d);
        }
    } else if (const PrivacyCheck folder = checkPrivateFolder(parentFolder(path)); !folder.ok()) {
        // Told now rather than at the first record.
        d.setUnavailable(folder);
    }
    return store;
}

HistoryOpenResult HistoryStore::openResult() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->result;
}

std::string HistoryStore::takeNotice(bool english) {
    const std::lock_guard lock(impl_->mutex);
    // One message is returned per call, and the lost record goes first. The notice about opening
    // is not used up by it and comes with the next call.
    if (impl_->lostWaiting) {
        impl_->lostWaiting = false;
        return historySaveFailedMessage(english);
    }
    if (impl_->noticeTaken) {
        return {};
    }
    impl_->noticeTaken = true;
    return historyOpenMessage(impl_->result, english);
}

// Judges by what is known so far and does not connect, so it is true for a history whose file has
// not been made yet.
bool HistoryStore::writable() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->result.state != HistoryOpenState::Unavailable && !impl_->readOnly &&
           !impl_->path.empty();
}

bool HistoryStore::record(const HistoryEvent& event) {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    if (d.migrating) {
        // Written when the migration is done, at the time it happened.
        d.waiting.push_back(event);
        // An event without a time is stamped on arrival; otherwise it would get the time at which
        // the queue is written. True here means accepted, not yet on disk.
        if (d.waiting.back().timeMs == 0) {
            d.waiting.back().timeMs = d.now();
        }
        return true;
    }
    return recordLocked(d, event);
}

int HistoryStore::migrationPercent() const {
    // Read without the mutex, so polling for progress does not wait behind a statement in
    // progress.
    return impl_->migrationPercent;
}

bool recordLocked(HistoryStore::Impl& d, const HistoryEvent& event) {
    // readOnly is tested again after connect() because that call may be the one that finds a newer
    // version's file and opens it read-only.
    if (d.path.empty() || d.readOnly || !d.connect(true) || d.readOnly) {
        return false;
    }
    // Fixed before the loop, so a retry after a busy database still records the moment of the
    // event.
    const std::int64_t time = event.timeMs != 0 ? event.timeMs : d.now();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // IMMEDIATE takes the write lock at the start. The writer reads the newest row and then
        // updates it, and no other process can change that row in between.
        int rc = d.db.exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            rc = EventWriter(d, event, time).write();
            d.resetStatements();
            if (rc == SQLITE_OK) {
                rc = d.db.exec("COMMIT");
            }
            if (rc != SQLITE_OK) {
                // Needed after a failed COMMIT too, since the transaction can remain open and
                // would make the next BEGIN fail.
                d.db.exec("ROLLBACK");
            }
        }
        if (rc == SQLITE_OK) {
            ++d.ownCommits;
            return true;
        }
        // The file is replaced at most once per record. Damage reported on a later attempt falls
        // through to the failure below instead of moving file after file aside.
        if (sqlite::isDamagedFileCode(rc) && attempt == 0) {
            // Found damaged while in use: keep it aside and record into a new history.
            if (!d.startAfresh()) {
                return false;
            }
            continue;
        }
        if (!isBusy(rc)) {
            return false;
        }
    }
    return false;
}

std::int64_t HistoryStore::prune(int days) {
    const std::lock_guard lock(impl_->mutex);
    return pruneLocked(*impl_, days);
}

std::int64_t pruneLocked(HistoryStore::Impl& d, int days) {
    if (days <= 0 || d.readOnly || !d.connect(false)) {
        return days <= 0 ? 0 : -1;
    }
    // 90 days are 90 x 86,400,000 = 7,776,000,000 ms, which needs 64 bits. The comparison is
    // strict, so a row exactly that old is kept.
    const std::int64_t before = d.now() - static_cast<std::int64_t>(days) * kMsPerDay;
    if (d.db.exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        return -1;
    }
    sqlite::Statement* s = d.statement("DELETE FROM entries WHERE time < :before");
    int rc = SQLITE_ERROR;
    std::int64_t deleted = 0;
    if (s != nullptr) {
        s->bind(":before", before);
        rc = s->step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        // Read before the next statement runs, because SQLite reports the count of the latest
        // change only.
        deleted = sqlite3_changes64(d.db.handle());
        s->reset();
    }
    if (rc == SQLITE_OK && deleted > 0) {
        // Removes projects that no remaining entry refers to. The NULL filter is essential: with a
        // single NULL in the list, NOT IN is never true and nothing would be deleted.
        rc = d.db.exec(
            "DELETE FROM projects WHERE id NOT IN "
            "(SELECT project FROM entries WHERE project IS NOT NULL)");
    }
    if (rc == SQLITE_OK) {
        rc = d.db.exec("COMMIT");
    }
    if (rc != SQLITE_OK) {
        d.db.exec("ROLLBACK");
        return -1;
    }
    // When nothing was deleted the counter stays, so views polling changeStamp() do not reload for
    // nothing.
    if (deleted > 0) {
        ++d.ownCommits;
    }
    return deleted;
}

bool HistoryStore::forget() {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    if (d.readOnly || !d.connect(false)) {
        // Nothing on record yet is forgotten already; a newer build's file is not ours to clear.
        return !d.readOnly && !exists(d.path) && d.result.state != HistoryOpenState::Unavailable;
    }
    // One transaction, so both tables are emptied or neither. If a statement fails, the ones after
    // it do not run and the transaction may be left open, which the rollback ends.
    int rc = d.db.exec("BEGIN IMMEDIATE; DELETE FROM entries; DELETE FROM projects; COMMIT;");
    if (rc != SQLITE_OK) {
        d.db.exec("ROLLBACK");
        return false;
    }
    ++d.ownCommits;
    // The deleted texts must not stay readable in free pages or the journal: rebuild the file,
    // then empty the journal.
    d.statements.clear();
    // A checkpoint of the checkpointer's running meanwhile would make the truncation fail.
    d.stopCheckpointer();
    // In WAL mode the rebuilt pages are written to the journal first, and the truncating
    // checkpoint then moves them into the file. In the opposite order the journal would be filled
    // again.
    d.db.exec("VACUUM");
    d.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    d.startCheckpointer();
    return true;
}

std::uint64_t HistoryStore::changeStamp() const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    // data_version values can be compared only within one connection. If this call had to open a
    // new one, that alone counts as a change.
    const bool wasOpen = d.db.isOpen();
    if (!d.connect(false)) {
        return d.stamp;
    }
    std::int64_t version = 0;
    d.db.queryInt("PRAGMA data_version", version);
    // data_version moves for commits of other connections but not for our own, so those are
    // counted in ownCommits. Two records followed by one poll raise the stamp by one, not two: it
    // tells that something changed, not how much.
    if (!wasOpen || version != d.seenDataVersion || d.ownCommits != d.seenOwnCommits) {
        d.seenDataVersion = version;
        d.seenOwnCommits = d.ownCommits;
        ++d.stamp;
    }
    return d.stamp;
}

}  // namespace vorpa
