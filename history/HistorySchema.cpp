#include "history/HistorySchema.h"

#include <string>

#include "history/SchemaObjects.h"
#include "history/StatsLayout.h"

namespace vorpa::history_schema {

const std::string_view kVersion1 = R"sql(
CREATE TABLE entries(
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    time INTEGER NOT NULL,
    account TEXT,
    service TEXT,
    project_id TEXT,
    project_title TEXT,
    price INTEGER,
    number TEXT,
    sms TEXT,
    code TEXT,
    sms_time INTEGER,
    peer TEXT,
    amount TEXT,
    outcome TEXT,
    outcome_time INTEGER
);
CREATE INDEX entries_time ON entries(time);
CREATE INDEX entries_number ON entries(number, time);
CREATE INDEX entries_project ON entries(project_id, time);
)sql";

namespace {

// Version 2: the project's ID, title and price live once in `projects`; an entry points at
// them, and the later times are kept as offsets from the entry's own (a few bytes each).
// Columns that are mostly empty come last, where SQLite stores an empty value in one byte.
std::string version2() {
    return R"sql(
CREATE TABLE projects(
    id INTEGER PRIMARY KEY,
    project_id TEXT NOT NULL,
    title TEXT NOT NULL DEFAULT '',
    price INTEGER
);
CREATE INDEX projects_by_id ON projects(project_id);
CREATE TABLE entries(
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    time INTEGER NOT NULL,
    account TEXT,
    project INTEGER,
    number TEXT,
    sms TEXT,
    code TEXT,
    sms_after INTEGER,
    outcome TEXT,
    outcome_after INTEGER,
    peer TEXT,
    amount TEXT,
    service TEXT
);
CREATE INDEX entries_time ON entries(time);
CREATE INDEX entries_number ON entries(number, time);
CREATE INDEX entries_project ON entries(project, time);
CREATE INDEX entries_open ON entries(account) WHERE outcome IS NULL AND )sql" +
           numberRowKinds() + ";\n";
}

constexpr std::string_view kVersion1To2Projects = R"sql(
INSERT INTO projects(project_id, title, price)
    SELECT DISTINCT project_id, coalesce(project_title, ''), price FROM entries_v1
    WHERE project_id IS NOT NULL AND project_id <> '';
)sql";

// One slice of the old rows (:low <= id < :high).
constexpr std::string_view kVersion1To2Entries = R"sql(
INSERT INTO entries(id, kind, time, account, project, number, sms, code, sms_after, outcome,
                    outcome_after, peer, amount, service)
    SELECT e.id, e.kind, e.time, e.account,
           (SELECT p.id FROM projects p WHERE p.project_id = e.project_id
                AND p.title = coalesce(e.project_title, '') AND p.price IS e.price),
           e.number, e.sms, e.code, e.sms_time - e.time, e.outcome, e.outcome_time - e.time,
           e.peer, e.amount, e.service
    FROM entries_v1 e WHERE e.id >= :low AND e.id < :high
)sql";

// How much of a migration's work copying a row into the second layout is, beside the
// statistics' (history/StatsLayout.h).
constexpr int kCopyWeight = 2;

// Version 3: what a number still held needs so that another run can take it over: the code
// requests made so far in its current round, the running program that polls it (an instance in
// `owners`, with the host, process and heartbeat that tell whether it still runs), and the
// service address on the rows of every rental (older rows leave it empty).
constexpr std::string_view kVersion2To3 = R"sql(
ALTER TABLE entries ADD COLUMN requests INTEGER;
ALTER TABLE entries ADD COLUMN owner TEXT;
CREATE TABLE owners(
    instance TEXT PRIMARY KEY,
    host TEXT NOT NULL,
    pid INTEGER NOT NULL,
    started INTEGER NOT NULL,
    heartbeat INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

int setVersion(sqlite::Connection& db, std::int64_t version) {
    return db.exec("PRAGMA user_version=" + std::to_string(version) +
                   ";PRAGMA application_id=" + std::to_string(kApplicationId) + ";");
}

int migrate1To2(MigrationRun& run) {
    // The old table's indexes go with it; the new layout makes its own.
    int rc = run.exec(
        "DROP INDEX entries_time; DROP INDEX entries_number; DROP INDEX entries_project;"
        "ALTER TABLE entries RENAME TO entries_v1;");
    if (rc == SQLITE_OK) {
        rc = run.exec(version2());
    }
    if (rc == SQLITE_OK) {
        rc = run.exec(kVersion1To2Projects);
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(kVersion1To2Entries, kCopyWeight);
    }
    if (rc == SQLITE_OK) {
        rc = run.exec("DROP TABLE entries_v1;");
    }
    return rc;
}

// Brings the file from `from` to the current version, one step after another; inside the
// caller's transaction. A new file starts as version 2 and takes the same steps. The ids of the
// rows stay the same through every step: the steps that read all rows go over them in slices.
int migrate(MigrationRun& run, std::int64_t from, std::int64_t to = kCurrentVersion) {
    std::int64_t firstId = 0;
    std::int64_t lastId = -1;
    int rc = idRange(run.db(), "entries", firstId, lastId);
    if (rc == SQLITE_OK) {
        // A file before layout 4 fills only the text index at that step: layout 6 fills the
        // aggregates, keyed by service.
        const bool rekeyed = from < 6 && to >= 6;
        const int statsLayout = rekeyed ? kTextWeight : kStatsLayoutWeight;
        run.plan(firstId, lastId,
                 (from == 1 ? kCopyWeight : 0) + (from < 4 && to >= 4 ? statsLayout : 0) +
                     (rekeyed ? kDaysWeight + kWaitsWeight : 0));
    }
    if (rc == SQLITE_OK && from == 1) {
        rc = migrate1To2(run);
        from = 2;
    }
    if (rc == SQLITE_OK && from == 2) {
        rc = run.exec(kVersion2To3);
        from = 3;
    }
    if (rc == SQLITE_OK && from == 3 && to >= 4) {
        rc = migrateToStatsLayout(run, to < 6);
        from = 4;
    }
    if (rc == SQLITE_OK && from == 4 && to >= 5) {
        rc = replaceStatsTriggers(run);
        from = 5;
    }
    if (rc == SQLITE_OK && from == 5 && to >= 6) {
        rc = keyStatsByService(run);
    }
    return rc;
}

}  // namespace

int inspect(sqlite::Connection& db, FileFacts& facts) {
    // One statement, so one read of the file: read apart, another process could lay out its
    // history between the reads and a half-read new file would look like another program's.
    // Reading the schema is what finds a damaged first page or a file that is not SQLite.
    sqlite::Statement query;
    int rc = query.prepare(db,
                           "SELECT (SELECT application_id FROM pragma_application_id),"
                           " (SELECT user_version FROM pragma_user_version),"
                           " (SELECT count(*) FROM sqlite_master)");
    if (rc == SQLITE_OK) {
        rc = query.step();
        rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    if (rc != SQLITE_OK) {
        return rc;
    }
    const std::int64_t applicationId = query.columnInt(0);
    facts.version = query.columnInt(1);
    const std::int64_t tables = query.columnInt(2);
    if (applicationId == kApplicationId) {
        facts.kind = FileKind::History;
    } else if (applicationId == 0 && tables == 0 && facts.version == 0) {
        facts.kind = FileKind::Empty;
    } else {
        facts.kind = FileKind::Foreign;
    }
    return SQLITE_OK;
}

namespace {

// Whether the objects of the file just migrated, inside its transaction, are a current layout.
int checkMigrated(sqlite::Connection& db) {
    KnownLayouts layouts;
    int rc = knownLayouts(layouts);
    std::int64_t version = 0;
    SchemaObjects objects;
    if (rc == SQLITE_OK) {
        rc = readObjects(db, version, objects);
    }
    if (rc == SQLITE_OK && !layouts.isCurrent(objects)) {
        rc = SQLITE_NOTADB;
    }
    return rc;
}

int prepareLayout(sqlite::Connection& db, bool checkMigration, const MigrationOptions& migration) {
    int rc = db.exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Read again inside the transaction: another process may have prepared the file meanwhile.
    FileFacts facts;
    rc = inspect(db, facts);
    if (rc == SQLITE_OK) {
        if (facts.kind == FileKind::Empty) {
            // A new file takes the same steps as an old one, so that both end alike.
            MigrationRun run(db, migration);
            rc = db.exec(version2());
            if (rc == SQLITE_OK) {
                rc = migrate(run, 2);
            }
        } else if (facts.kind == FileKind::History && facts.version < kCurrentVersion) {
            MigrationRun run(db, migration);
            rc = migrate(run, facts.version);
            if (rc == SQLITE_OK && checkMigration) {
                rc = checkMigrated(db);
            }
        } else {
            // Foreign, newer or current: nothing to do here.
            db.exec("ROLLBACK");
            return SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) {
        rc = setVersion(db, kCurrentVersion);
    }
    if (rc == SQLITE_OK) {
        rc = db.exec("COMMIT");
    }
    if (rc != SQLITE_OK) {
        db.exec("ROLLBACK");
    }
    return rc;
}

}  // namespace

int layOutAt(sqlite::Connection& db, std::int64_t version) {
    int rc = db.exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        MigrationRun run(db, {});
        rc = db.exec(version2());
        if (rc == SQLITE_OK) {
            rc = migrate(run, 2, version);
        }
    }
    if (rc == SQLITE_OK) {
        rc = setVersion(db, version);
    }
    if (rc == SQLITE_OK) {
        rc = db.exec("COMMIT");
    }
    if (rc != SQLITE_OK) {
        db.exec("ROLLBACK");
    }
    return rc;
}

int prepare(sqlite::Connection& db, const MigrationOptions& migration) {
    return prepareLayout(db, true, migration);
}

int layOut(sqlite::Connection& db) {
    return prepareLayout(db, false, {});
}

std::int64_t kindCode(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Login:
            return 1;
        case HistoryKind::Rental:
            return 2;
        case HistoryKind::Sms:
            return 3;
        case HistoryKind::Release:
            return 4;
        case HistoryKind::ReleaseAll:
            return 5;
        case HistoryKind::Blacklist:
            return 6;
        case HistoryKind::ClearBlacklist:
            return 7;
        case HistoryKind::Hold:
            return 8;
        case HistoryKind::Transfer:
            return 9;
    }
    return 0;
}

HistoryKind kindOfCode(std::int64_t code) {
    for (const HistoryKind kind :
         {HistoryKind::Login, HistoryKind::Rental, HistoryKind::Sms, HistoryKind::Release,
          HistoryKind::ReleaseAll, HistoryKind::Blacklist, HistoryKind::ClearBlacklist,
          HistoryKind::Hold, HistoryKind::Transfer}) {
        if (kindCode(kind) == code) {
            return kind;
        }
    }
    return HistoryKind::Login;
}

std::string numberRowKinds(std::string_view column) {
    return std::string(column) + " IN (" + std::to_string(kindCode(HistoryKind::Rental)) + ", " +
           std::to_string(kindCode(HistoryKind::Hold)) + ")";
}

}  // namespace vorpa::history_schema
