#pragma once

// What a history file holds beside its rows: the tables, indexes, triggers and views listed in
// its sqlite_master. A file counts as ours only when each of them is one the program itself
// makes; a trigger, a view or any table or index it does not make would run, or change what
// the program's statements do, with the rights of the user who opens the file.

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "history/Sqlite.h"

namespace vorpa::history_schema {

// One row of sqlite_master.
struct SchemaObject {
    std::string type;  // "table", "index", "trigger" or "view"
    std::string name;
    std::string table;  // tbl_name
    std::string sql;    // empty for an index SQLite makes for a constraint

    auto operator<=>(const SchemaObject&) const = default;
};
using SchemaObjects = std::set<SchemaObject>;

// The version the file carries and its objects, read in one statement (one snapshot of it).
int readObjects(sqlite::Connection& db, std::int64_t& version, SchemaObjects& objects);

// The objects the layout code of this build makes, each set built in a fresh in-memory
// database: the first layout as written, and the current layout both made new and reached by
// migrating from the first. Built from the same code that lays out real files, so a version
// added to it is known here without further change.
struct KnownLayouts {
    SchemaObjects first;
    std::vector<SchemaObjects> current;
    // Layouts 4 and 5 (their triggers written otherwise), which a file may still be at.
    SchemaObjects fourth;
    SchemaObjects fifth;

    bool isCurrent(const SchemaObjects& objects) const;
    // Whether `object` is made at some version.
    bool knows(const SchemaObject& object) const;
};
int knownLayouts(KnownLayouts& layouts);

// Whether the objects of a file at `version` are all the program's own: exactly the first
// layout at version 1, exactly a current layout at the current version. A file at another
// version may hold no trigger or view the program does not make (an older one's tables and
// indexes are compared once it is migrated; a newer one's are its own build's business).
bool ownObjects(const KnownLayouts& layouts, std::int64_t version, const SchemaObjects& objects);

}  // namespace vorpa::history_schema
