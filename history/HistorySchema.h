#pragma once

// The layout of the history file and how an older file is brought up to date. The file carries
// its layout's version in PRAGMA user_version and the product's mark in PRAGMA application_id,
// so that a file of another program is never taken for a history.

#include <cstdint>
#include <string>
#include <string_view>

#include "history/HistoryRecorder.h"
#include "history/MigrationRun.h"
#include "history/Sqlite.h"

namespace vorpa::history_schema {

// "VRPH": the mark of a vorpa-sms history file.
inline constexpr std::int64_t kApplicationId = 0x56525048;
// The layout this build writes. Later builds only add to it (tables, columns, indexes), so an
// older build can still read a newer file, which it never changes.
inline constexpr std::int64_t kCurrentVersion = 6;

// The layout of version 1: one wide row per entry (the project's ID, title and price in every
// row). Kept to make fixtures and to test the migration from it.
extern const std::string_view kVersion1;

// What a file at the path turned out to be.
enum class FileKind {
    Empty,    // no tables yet: a new history
    History,  // ours, at `version`
    Foreign,  // another program's database
};

struct FileFacts {
    FileKind kind = FileKind::Empty;
    std::int64_t version = 0;
};

// Reads what the open file is; an error code when it cannot be read (damaged or not SQLite).
int inspect(sqlite::Connection& db, FileFacts& facts);

// Makes the current layout in an empty file, or migrates an older one to it, in one immediate
// transaction (another process doing the same waits, then finds the work done). A migrated
// file whose objects are then not exactly a current layout of this build (SchemaObjects.h) is
// left as it was, and SQLITE_NOTADB says it is not a history. The migration runs under its own
// deadline and tells its progress as `migration` asks (history/MigrationRun.h); ended early
// (the connection's stop flag, the deadline) it is rolled back: the file stays at its version.
int prepare(sqlite::Connection& db, const MigrationOptions& migration = {});
// prepare without that look: how the known layouts themselves are made.
int layOut(sqlite::Connection& db);
// The layout of `version` (2 to the current one) in an empty database, as the build that wrote
// it made it: how the earlier layouts this build knows are made.
int layOutAt(sqlite::Connection& db, std::int64_t version);

// The number kept in the file for each kind; stable across versions.
std::int64_t kindCode(HistoryKind kind);
// The kind of a stored number; Login for a number this build does not know.
HistoryKind kindOfCode(std::int64_t code);

// The rows that collect a number's SMS and outcome (Rental and Hold) as an SQL condition on
// `column`: "kind IN (2, 8)". Written into the statements from the kinds' codes rather than
// bound, so that SQLite finds in them the condition of the partial index entries_open.
std::string numberRowKinds(std::string_view column = "kind");

}  // namespace vorpa::history_schema
