/*
 * Decides whether the objects in a history file are ones the program makes. knownLayouts builds
 * reference layouts in memory databases, readObjects turns a database into a set of objects with
 * their type, name, table and SQL text, and ownObjects compares a file's set with the references,
 * strictly or loosely depending on the file's version.
 */
#include "history/SchemaObjects.h"

#include <algorithm>
#include <utility>

#include "history/HistorySchema.h"

namespace vorpa::history_schema {

int readObjects(sqlite::Connection& db, std::int64_t& version, SchemaObjects& objects) {
    objects.clear();
    sqlite::Statement query;
    // The join gives a row even when the file has no object, so the version is always read.
    int rc = query.prepare(db,
                           "SELECT v.user_version, m.type, m.name, m.tbl_name, m.sql"
                           " FROM pragma_user_version v LEFT JOIN sqlite_master m");
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = query.step()) == SQLITE_ROW) {
        // The same value comes with every row; a database without objects gives one row with a
        // null type, which leaves the set empty.
        version = query.columnInt(0);
        if (!query.columnIsNull(1)) {
            objects.insert({query.columnText(1), query.columnText(2), query.columnText(3),
                            query.columnText(4)});
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool KnownLayouts::isCurrent(const SchemaObjects& objects) const {
    return std::find(current.begin(), current.end(), objects) != current.end();
}

bool KnownLayouts::knows(const SchemaObject& object) const {
    return first.contains(object) || fourth.contains(object) || fifth.contains(object) ||
           std::any_of(current.begin(), current.end(),
                       [&object](const SchemaObjects& layout) { return layout.contains(object); });
}

int knownLayouts(KnownLayouts& layouts) {
    layouts = {};
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    std::int64_t version = 0;

    sqlite::Connection fresh;
    int rc = fresh.open(":memory:", kFlags);
    if (rc == SQLITE_OK) {
        rc = layOut(fresh);
    }
    SchemaObjects made;
    if (rc == SQLITE_OK) {
        rc = readObjects(fresh, version, made);
    }
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Two layouts count as current, this one made from nothing and the one reached from version 1
    // below, since their stored SQL may differ.
    layouts.current.push_back(std::move(made));

    sqlite::Connection migrated;
    rc = migrated.open(":memory:", kFlags);
    if (rc == SQLITE_OK) {
        // The version and application id are set before layOut runs, so that it meets a version 1
        // database and not an unmarked one.
        rc = migrated.exec(std::string(kVersion1) + "PRAGMA user_version=1;PRAGMA application_id=" +
                           std::to_string(kApplicationId) + ";");
    }
    if (rc == SQLITE_OK) {
        rc = readObjects(migrated, version, layouts.first);
    }
    if (rc == SQLITE_OK) {
        rc = layOut(migrated);
    }
    SchemaObjects reached;
    if (rc == SQLITE_OK) {
        rc = readObjects(migrated, version, reached);
    }
    if (rc == SQLITE_OK) {
        layouts.current.push_back(std::move(reached));
    }
    // Each older version gets a database of its own; after a failure rc stays set and the
    // remaining steps are skipped.
    for (auto [at, objects] : {std::pair{4, &layouts.fourth}, std::pair{5, &layouts.fifth}}) {
        sqlite::Connection older;
        if (rc == SQLITE_OK) {
            rc = older.open(":memory:", kFlags);
        }
        if (rc == SQLITE_OK) {
            rc = layOutAt(older, at);
        }
        if (rc == SQLITE_OK) {
            rc = readObjects(older, version, *objects);
        }
    }
    return rc;
}

bool ownObjects(const KnownLayouts& layouts, std::int64_t version, const SchemaObjects& objects) {
    if (version == 1) {
        return objects == layouts.first;
    }
    if (version == kCurrentVersion) {
        return layouts.isCurrent(objects);
    }
    // For the other versions an unknown table or index passes, but a trigger or view has to appear
    // in a known layout; a file with no objects passes too.
    return std::all_of(objects.begin(), objects.end(), [&layouts](const SchemaObject& object) {
        return (object.type == "table" || object.type == "index") || layouts.knows(object);
    });
}

}  // namespace vorpa::history_schema
