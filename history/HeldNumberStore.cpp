#include "history/HeldNumberStore.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "history/HistoryPrice.h"
#include "history/HistorySchema.h"
#include "history/HistoryStoreImpl.h"

namespace vorpa {
namespace {

namespace schema = history_schema;

// The open rows' condition as the partial index entries_open has it, so that SQLite finds them
// through it.
std::string openRows(std::string_view table = "e") {
    return std::string(table) + ".outcome IS NULL AND " +
           schema::numberRowKinds(std::string(table) + ".kind") + " AND " + std::string(table) +
           ".account IS :account AND " + std::string(table) + ".number IS NOT NULL";
}

int done(int rc) {
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs `work` in one immediate transaction; false when it or the commit failed.
template <class Work>
bool inTransaction(HistoryStore::Impl& d, Work&& work) {
    if (d.readOnly || !d.connect(true) || d.readOnly) {
        return false;
    }
    int rc = d.db.exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        return false;
    }
    rc = work();
    d.resetStatements();
    if (rc == SQLITE_OK) {
        rc = d.db.exec("COMMIT");
    }
    if (rc != SQLITE_OK) {
        d.db.exec("ROLLBACK");
        return false;
    }
    ++d.ownCommits;
    return true;
}

int writeHeartbeat(HistoryStore::Impl& d, const OwnerIdentity& me) {
    sqlite::Statement* s = d.statement(
        "INSERT INTO owners(instance, host, pid, started, heartbeat) "
        "VALUES(:instance, :host, :pid, :started, :now) "
        "ON CONFLICT(instance) DO UPDATE SET heartbeat = excluded.heartbeat");
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":instance", me.instance);
    s->bind(":host", me.host);
    s->bind(":pid", me.pid);
    s->bind(":started", me.started);
    s->bind(":now", d.now());
    return done(s->step());
}

// The owner of row `rowId` while it is open: nullopt when it is not open; an empty owner when
// it has none (or its owner left no record).
int ownerOfOpenRow(HistoryStore::Impl& d, std::int64_t rowId,
                   std::optional<std::pair<std::string, std::optional<OwnerRecord>>>& found) {
    found.reset();
    static const std::string sql =
        "SELECT e.owner, o.host, o.pid, o.started, o.heartbeat FROM entries e "
        "LEFT JOIN owners o ON o.instance = e.owner "
        "WHERE e.id = :id AND e.outcome IS NULL AND e.number IS NOT NULL AND " +
        schema::numberRowKinds("e.kind");
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":id", rowId);
    const int rc = s->step();
    if (rc != SQLITE_ROW) {
        return done(rc);
    }
    std::optional<OwnerRecord> record;
    if (!s->columnIsNull(1)) {
        record = OwnerRecord{s->columnText(1), s->columnInt(2), s->columnInt(3), s->columnInt(4)};
    }
    found.emplace(s->columnText(0), std::move(record));
    return SQLITE_OK;
}

// The newest open row of `number` held by `account`; 0 when there is none.
int newestOpenRow(HistoryStore::Impl& d, std::string_view account, std::string_view number,
                  std::int64_t& rowId) {
    rowId = 0;
    static const std::string sql = "SELECT e.id FROM entries e WHERE " + openRows() +
                                   " AND e.number = :number ORDER BY e.time DESC, e.id DESC "
                                   "LIMIT 1";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":account", account);
    s->bind(":number", number);
    const int rc = s->step();
    if (rc == SQLITE_ROW) {
        rowId = s->columnInt(0);
        return SQLITE_OK;
    }
    return done(rc);
}

// Inside a transaction: row `rowId` becomes this program's unless a running program owns it.
// The UPDATE names the owner it saw, so that it changes nothing when that changed meanwhile.
int claimInside(HistoryStore::Impl& d, const OwnerIdentity& me, std::int64_t rowId, bool& claimed) {
    claimed = false;
    int rc = writeHeartbeat(d, me);
    std::optional<std::pair<std::string, std::optional<OwnerRecord>>> seen;
    if (rc == SQLITE_OK) {
        rc = ownerOfOpenRow(d, rowId, seen);
    }
    if (rc != SQLITE_OK || !seen) {
        return rc;
    }
    const auto& [owner, record] = *seen;
    if (owner == me.instance) {
        claimed = true;
        return SQLITE_OK;
    }
    if (!owner.empty() && record && ownerLive(*record, d.now())) {
        return SQLITE_OK;
    }
    sqlite::Statement* s = d.statement(
        "UPDATE entries SET owner = :me WHERE id = :id AND outcome IS NULL AND owner IS :seen");
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":me", me.instance);
    s->bind(":id", rowId);
    s->bindTextOrNull(":seen", owner);
    rc = done(s->step());
    claimed = rc == SQLITE_OK && sqlite3_changes(d.db.handle()) == 1;
    return rc;
}

// Row `number` of `account` becomes this program's (its newest open row), in one transaction.
bool claimNumber(HistoryStore::Impl& d, const OwnerIdentity& me, std::string_view account,
                 std::string_view number) {
    bool claimed = false;
    const bool saved = inTransaction(d, [&] {
        std::int64_t rowId = 0;
        int rc = newestOpenRow(d, account, number, rowId);
        if (rc == SQLITE_OK && rowId != 0) {
            rc = claimInside(d, me, rowId, claimed);
        }
        return rc;
    });
    return saved && claimed;
}

int writeRequests(HistoryStore::Impl& d, const OwnerIdentity& me, std::string_view account,
                  std::string_view number, int requests) {
    static const std::string sql = "UPDATE entries AS e SET requests = :requests WHERE " +
                                   openRows() + " AND e.number = :number AND e.owner = :me";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":requests", std::int64_t{requests});
    s->bind(":account", account);
    s->bind(":number", number);
    s->bind(":me", me.instance);
    return done(s->step());
}

// Given up at `atMs` (the store's clock).
int writeGaveUp(HistoryStore::Impl& d, std::string_view account, std::string_view number,
                std::int64_t atMs) {
    static const std::string sql =
        "UPDATE entries AS e SET outcome = :gave_up, outcome_after = :now - e.time WHERE " +
        openRows() + " AND e.number = :number";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":gave_up", kOutcomeGaveUp);
    s->bind(":now", atMs);
    s->bind(":account", account);
    s->bind(":number", number);
    return done(s->step());
}

// While the file migrates in the background, the records of the numbers wait in memory
// (HistoryStore::record): what is said of a number then waits behind them, and is done once
// they are written. `work` runs with the store's mutex held, after this object may have gone:
// it holds copies of what it needs. False when no migration runs: do it now.
bool waitsForMigration(HistoryStore::Impl& d, std::function<void()> work) {
    if (!d.migrating) {
        return false;
    }
    d.waitingWork.push_back({d.waiting.size(), std::move(work)});
    return true;
}

}  // namespace

HeldNumberStore::HeldNumberStore(HistoryStore& store, OwnerIdentity me)
    : store_(store), me_(std::move(me)) {}

std::vector<HeldNumber> HeldNumberStore::held(std::string_view account,
                                              std::string_view service) const {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    std::vector<HeldNumber> found;
    if (!d.connect(false)) {
        return found;
    }
    static const std::string sql =
        "SELECT e.id, e.account, e.service, p.project_id, p.title, p.price, e.number, e.time, "
        "e.requests, e.owner, o.host, o.pid, o.started, o.heartbeat FROM entries e "
        "LEFT JOIN projects p ON p.id = e.project LEFT JOIN owners o ON o.instance = e.owner "
        "WHERE " +
        openRows() + " AND (:service = '' OR e.service = :service) ORDER BY e.time, e.id";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return found;
    }
    s->bind(":account", account);
    s->bind(":service", service);
    const std::int64_t now = d.now();
    // One row per number: its newest rental or hold (an older one left open was never seen to
    // end, but the newer one is what the service holds).
    std::map<std::string, std::size_t, std::less<>> byNumber;
    while (s->step() == SQLITE_ROW) {
        HeldNumber held;
        held.rowId = s->columnInt(0);
        held.account = s->columnText(1);
        held.service = s->columnText(2);
        held.projectId = s->columnText(3);
        held.projectTitle = s->columnText(4);
        held.price = s->columnIsNull(5) ? std::string() : formatPrice(s->columnInt(5));
        held.number = s->columnText(6);
        held.rentedAtMs = s->columnInt(7);
        held.requests = static_cast<int>(s->columnInt(8));
        held.owner = s->columnText(9);
        held.mine = !held.owner.empty() && held.owner == me_.instance;
        if (!held.owner.empty() && !s->columnIsNull(10)) {
            const OwnerRecord record{s->columnText(10), s->columnInt(11), s->columnInt(12),
                                     s->columnInt(13)};
            held.ownerHost = record.host;
            held.ownerPid = record.pid;
            held.ownerLive = held.mine || ownerLive(record, now);
        }
        if (const auto known = byNumber.find(held.number); known != byNumber.end()) {
            found[known->second] = std::move(held);
        } else {
            byNumber.emplace(held.number, found.size());
            found.push_back(std::move(held));
        }
    }
    d.resetStatements();
    return found;
}

std::vector<HeldNumber> HeldNumberStore::unowned(std::string_view account,
                                                 std::string_view service) const {
    std::vector<HeldNumber> all = held(account, service);
    std::erase_if(all, [](const HeldNumber& number) { return number.owned(); });
    return all;
}

bool HeldNumberStore::claimRow(std::int64_t rowId) {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    bool claimed = false;
    return inTransaction(d, [&] { return claimInside(d, me_, rowId, claimed); }) && claimed;
}

bool HeldNumberStore::claim(std::string_view account, std::string_view number) {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    // A number rented meanwhile is claimed as soon as its rental is written; until then no
    // other program can see it, let alone take it.
    if (waitsForMigration(
            d, [&d, me = me_, account = std::string(account), number = std::string(number)] {
                claimNumber(d, me, account, number);
            })) {
        return true;
    }
    return claimNumber(d, me_, account, number);
}

void HeldNumberStore::requestsMade(std::string_view account, std::string_view number,
                                   int requests) {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    if (waitsForMigration(d, [&d, me = me_, account = std::string(account),
                              number = std::string(number), requests] {
            inTransaction(d, [&] { return writeRequests(d, me, account, number, requests); });
        })) {
        return;
    }
    // One short write per answered request: a few a second at most (the board's pace).
    inTransaction(d, [&] {
        int rc = writeRequests(d, me_, account, number, requests);
        if (rc == SQLITE_OK && d.now() - lastHeartbeatMs_ >= kHeartbeatMs) {
            rc = writeHeartbeat(d, me_);
            lastHeartbeatMs_ = d.now();
        }
        return rc;
    });
}

void HeldNumberStore::gaveUp(std::string_view account, std::string_view number) {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    const std::int64_t now = d.now();
    if (waitsForMigration(
            d, [&d, account = std::string(account), number = std::string(number), now] {
                inTransaction(d, [&] { return writeGaveUp(d, account, number, now); });
            })) {
        return;
    }
    inTransaction(d, [&] { return writeGaveUp(d, account, number, now); });
}

void HeldNumberStore::heartbeat() {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    if (inTransaction(d, [&] { return writeHeartbeat(d, me_); })) {
        lastHeartbeatMs_ = d.now();
    }
}

void HeldNumberStore::retire() {
    HistoryStore::Impl& d = *store_.impl_;
    const std::lock_guard lock(d.mutex);
    if (!d.db.isOpen()) {
        return;  // never wrote: nothing owned
    }
    // A row whose owner has no record is owned by nobody; owners gone for a day are tidied.
    inTransaction(d, [&] {
        sqlite::Statement* s =
            d.statement("DELETE FROM owners WHERE instance = :me OR heartbeat < :stale");
        if (s == nullptr) {
            return SQLITE_ERROR;
        }
        s->bind(":me", me_.instance);
        s->bind(":stale", d.now() - 24LL * 60 * 60 * 1000);
        return done(s->step());
    });
}

}  // namespace vorpa
