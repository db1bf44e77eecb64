#include "history/StatsLayout.h"

#include "history/HistoryRecorder.h"
#include "history/HistorySchema.h"

namespace vorpa::history_schema {
namespace {

// One of the outcome constants as an SQL literal (they hold no quote).
std::string literal(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// How the triggers test a rental's outcome: layout 4 wrote a list ("outcome IN (...)"), which
// SQLite builds into a temporary table at each run of each statement, a page cache allocated and
// freed each time; layout 5 writes comparisons, which cost next to nothing.
enum class OutcomeTest { List, Comparisons };

// How a layout writes its aggregates and triggers: layouts 4 and 5 key the aggregates by day,
// project and account; layout 6 adds the service address (an empty one for rows recorded
// without), so that the figures of one service are read from the aggregates too.
struct Form {
    OutcomeTest outcome;
    bool byService;
};
constexpr Form kLayout4{OutcomeTest::List, false};
constexpr Form kLayout5{OutcomeTest::Comparisons, false};
constexpr Form kLayout6{OutcomeTest::Comparisons, true};

// The key columns of stats_days (stats_waits adds the seconds).
std::string keyColumns(Form form) {
    return form.byService ? "day, project, account, service" : "day, project, account";
}

std::string counted(std::string_view alias, OutcomeTest form) {
    const std::string a(alias);
    const std::string outcome = form == OutcomeTest::List
                                    ? a + ".outcome IN (" + literal(kOutcomeReleased) + ", " +
                                          literal(kOutcomeBlacklisted) + ", " +
                                          literal(kOutcomeHeld) + ")"
                                    : a + ".outcome = " + literal(kOutcomeReleased) + " OR " + a +
                                          ".outcome = " + literal(kOutcomeBlacklisted) + " OR " +
                                          a + ".outcome = " + literal(kOutcomeHeld);
    return "(" + numberRowKinds(a + ".kind") + " AND " + a + ".number IS NOT NULL AND " + a +
           ".project IS NOT NULL AND (" + a + ".outcome IS NULL OR " + outcome + "))";
}

// The day of the row `r` as stats_days keys it.
std::string dayOf(std::string_view r) {
    return std::string(r) + ".time / " + std::to_string(kMsPerStatsDay);
}

// The key of the row `r` as the aggregates hold it, in the order of keyColumns.
std::string keyOf(std::string_view r, Form form) {
    const std::string R(r);
    return dayOf(r) + ", " + R + ".project, coalesce(" + R + ".account, '')" +
           (form.byService ? ", coalesce(" + R + ".service, '')" : "");
}

// An aggregate row's key equal to that of the row `r`: comparisons only (see OutcomeTest).
std::string keyMatchOf(std::string_view r, Form form) {
    const std::string R(r);
    return "day = " + dayOf(r) + " AND project = " + R + ".project AND account = coalesce(" + R +
           ".account, '')" +
           (form.byService ? " AND service = coalesce(" + R + ".service, '')" : "");
}

// The statements that add the row `r` to the aggregates (sign "1") or take it out ("-1"). A
// key whose figures drop to nothing is deleted, so that pruning leaves no empty keys behind.
std::string applyRow(std::string_view r, std::string_view sign, Form form) {
    const std::string R(r);
    const std::string S(sign);
    const std::string price = "(SELECT price FROM projects WHERE id = " + R + ".project)";
    const std::string key = keyOf(r, form);
    const std::string keyMatch = keyMatchOf(r, form);
    const std::string seconds = "max(" + R + ".sms_after, 0) / 1000";
    const std::string waited = counted(r, form.outcome) + " AND " + R + ".sms IS NOT NULL AND " +
                               R + ".sms_after IS NOT NULL";
    std::string sql = "INSERT INTO stats_days(" + keyColumns(form) +
                      ", rentals, codes, priced, spent) SELECT " + key + ", " + S + ", " + S +
                      " * (" + R + ".sms IS NOT NULL), " + S + " * (" + price +
                      " IS NOT NULL AND " + priceKept(r) + "), " + S + " * CASE WHEN " +
                      priceKept(r) + " THEN coalesce(" + price + ", 0) ELSE 0 END WHERE " +
                      counted(r, form.outcome) + " ON CONFLICT(" + keyColumns(form) +
                      ") DO UPDATE SET rentals = rentals + excluded.rentals,"
                      " codes = codes + excluded.codes, priced = priced + excluded.priced,"
                      " spent = spent + excluded.spent;\n"
                      "INSERT INTO stats_waits(" +
                      keyColumns(form) + ", seconds, count) SELECT " + key + ", " + seconds + ", " +
                      S + " WHERE " + waited + " ON CONFLICT(" + keyColumns(form) +
                      ", seconds) DO UPDATE SET"
                      " count = count + excluded.count;\n";
    if (sign != "1") {
        sql += "DELETE FROM stats_days WHERE " + keyMatch + " AND rentals = 0;\n";
        sql += "DELETE FROM stats_waits WHERE " + keyMatch + " AND seconds = " + seconds +
               " AND count = 0;\n";
    }
    return sql;
}

// Whether an update left the row under the same aggregate key (what recording does: it
// attaches an SMS or an outcome, never moves a row).
std::string sameKey(Form form) {
    return std::string(
               "(OLD.kind IS NEW.kind AND OLD.time IS NEW.time AND OLD.account IS "
               "NEW.account AND OLD.project IS NEW.project AND OLD.number IS NEW.number") +
           (form.byService ? " AND OLD.service IS NEW.service)" : ")");
}

// The figures of the row `r` as 1 or 0 each, and its price when kept.
struct RowFigures {
    std::string rental, code, priced, spent;
};

RowFigures figuresOf(std::string_view r, OutcomeTest form) {
    const std::string R(r);
    const std::string isCounted = counted(r, form);
    const std::string price = "(SELECT price FROM projects WHERE id = " + R + ".project)";
    return {isCounted, "(" + isCounted + " AND " + R + ".sms IS NOT NULL)",
            "(" + isCounted + " AND " + price + " IS NOT NULL AND " + priceKept(r) + ")",
            "(CASE WHEN " + isCounted + " AND " + priceKept(r) + " THEN coalesce(" + price +
                ", 0) ELSE 0 END)"};
}

// An SMS or outcome attached to a row that stays under its key: the difference of its
// figures in one step, and its wait moved between seconds only when it changed.
std::string changeInPlace(Form form) {
    const RowFigures was = figuresOf("OLD", form.outcome);
    const RowFigures is = figuresOf("NEW", form.outcome);
    const std::string key = keyOf("NEW", form);
    const std::string keyMatch = keyMatchOf("NEW", form);
    auto waited = [form](std::string_view r) {
        const std::string R(r);
        return "(" + counted(r, form.outcome) + " AND " + R + ".sms IS NOT NULL AND " + R +
               ".sms_after IS NOT NULL)";
    };
    auto seconds = [](std::string_view r) {
        return "max(" + std::string(r) + ".sms_after, 0) / 1000";
    };
    const std::string sameWait = "(" + waited("OLD") + " AND " + waited("NEW") + " AND " +
                                 seconds("OLD") + " = " + seconds("NEW") + ")";
    auto moveWait = [&](std::string_view r, std::string_view sign) {
        return "INSERT INTO stats_waits(" + keyColumns(form) + ", seconds, count) SELECT " + key +
               ", " + seconds(r) + ", " + std::string(sign) + " WHERE " + waited(r) + " AND NOT " +
               sameWait + " ON CONFLICT(" + keyColumns(form) +
               ", seconds) DO UPDATE SET"
               " count = count + excluded.count;\n";
    };
    // Terms on OLD and NEW alone are weighed once, before any lookup: a statement whose
    // condition is false costs next to nothing.
    const std::string changed = "(" + is.rental + " <> " + was.rental + " OR " + is.code + " <> " +
                                was.code + " OR " + is.priced + " <> " + was.priced + " OR " +
                                is.spent + " <> " + was.spent + ")";
    return "INSERT INTO stats_days(" + keyColumns(form) +
           ", rentals, codes, priced, spent) SELECT " + key + ", " + is.rental + " - " +
           was.rental + ", " + is.code + " - " + was.code + ", " + is.priced + " - " + was.priced +
           ", " + is.spent + " - " + was.spent + " WHERE " + changed + " ON CONFLICT(" +
           keyColumns(form) +
           ") DO UPDATE SET"
           " rentals = rentals + excluded.rentals, codes = codes + excluded.codes,"
           " priced = priced + excluded.priced, spent = spent + excluded.spent;\n" +
           "DELETE FROM stats_days WHERE " + was.rental + " AND NOT " + is.rental + " AND " +
           keyMatch + " AND rentals = 0;\n" + moveWait("OLD", "-1") + moveWait("NEW", "1") +
           "DELETE FROM stats_waits WHERE " + waited("OLD") + " AND NOT " + sameWait + " AND " +
           keyMatch + " AND seconds = " + seconds("OLD") + " AND count = 0;\n";
}

// The columns of entries_text, as the triggers fill them.
constexpr std::string_view kTextColumns = "number, code, sms, account, peer";

std::string textValues(std::string_view r) {
    const std::string R(r);
    return R + ".id, " + R + ".number, " + R + ".code, " + R + ".sms, " + R + ".account, " + R +
           ".peer";
}

// The aggregate tables, their key as `form` has it.
std::string statsTables(Form form) {
    const std::string service = form.byService ? "    service TEXT NOT NULL,\n" : "";
    return "\nCREATE TABLE stats_days(\n"
           "    day INTEGER NOT NULL,\n"
           "    project INTEGER NOT NULL,\n"
           "    account TEXT NOT NULL,\n" +
           service +
           "    rentals INTEGER NOT NULL,\n"
           "    codes INTEGER NOT NULL,\n"
           "    priced INTEGER NOT NULL,\n"
           "    spent INTEGER NOT NULL,\n"
           "    PRIMARY KEY(" +
           keyColumns(form) +
           ")\n"
           ") WITHOUT ROWID;\n"
           "CREATE TABLE stats_waits(\n"
           "    day INTEGER NOT NULL,\n"
           "    project INTEGER NOT NULL,\n"
           "    account TEXT NOT NULL,\n" +
           service +
           "    seconds INTEGER NOT NULL,\n"
           "    count INTEGER NOT NULL,\n"
           "    PRIMARY KEY(" +
           keyColumns(form) +
           ", seconds)\n"
           ") WITHOUT ROWID;\n";
}

std::string textTable() {
    return R"sql(CREATE VIRTUAL TABLE entries_text USING fts5()sql" + std::string(kTextColumns) +
           R"sql(, content='entries', content_rowid='id',
    tokenize='trigram', detail='none', columnsize=0);
)sql";
}

// The triggers that keep the tables as `entries` changes.
std::string triggers(Form form) {
    const std::string addText = "INSERT INTO entries_text(rowid, " + std::string(kTextColumns) +
                                ") VALUES(" + textValues("NEW") + ");\n";
    const std::string removeText = "INSERT INTO entries_text(entries_text, rowid, " +
                                   std::string(kTextColumns) + ") VALUES('delete', " +
                                   textValues("OLD") + ");\n";
    const std::string keyColumnsOfEntries =
        std::string("kind, time, account, project, number") + (form.byService ? ", service" : "");
    return R"sql(CREATE TRIGGER stats_insert AFTER INSERT ON entries BEGIN
)sql" + applyRow("NEW", "1", form) +
           addText + R"sql(END;
CREATE TRIGGER stats_delete AFTER DELETE ON entries BEGIN
)sql" + applyRow("OLD", "-1", form) +
           removeText + R"sql(END;
CREATE TRIGGER stats_update AFTER UPDATE OF sms, sms_after, outcome ON entries
WHEN )sql" +
           sameKey(form) + " AND (" + counted("OLD", form.outcome) + " OR " +
           counted("NEW", form.outcome) + ") BEGIN\n" + changeInPlace(form) +
           "END;\nCREATE TRIGGER stats_rekey AFTER UPDATE OF " + keyColumnsOfEntries +
           " ON entries\nWHEN NOT " + sameKey(form) + " BEGIN\n" + applyRow("OLD", "-1", form) +
           applyRow("NEW", "1", form) +
           R"sql(END;
CREATE TRIGGER entries_text_update AFTER UPDATE OF number, code, sms, account, peer ON entries
BEGIN
)sql" + removeText +
           addText + "END;\n";
}

// The aggregates of one slice of the rows already on file (:low <= id < :high), added to
// what the slices before left, then the slice's text.
std::string fillDays(Form form) {
    return "INSERT INTO stats_days(" + keyColumns(form) +
           ", rentals, codes, priced, spent) SELECT " + keyOf("e", form) +
           ", count(*), count(e.sms),"
           " sum(p.price IS NOT NULL AND " +
           priceKept("e") + "), sum(CASE WHEN " + priceKept("e") +
           " THEN coalesce(p.price, 0) ELSE 0 END)"
           " FROM entries e LEFT JOIN projects p ON p.id = e.project"
           " WHERE e.id >= :low AND e.id < :high AND " +
           countedRental("e") + (form.byService ? " GROUP BY 1, 2, 3, 4" : " GROUP BY 1, 2, 3") +
           " ON CONFLICT(" + keyColumns(form) +
           ") DO UPDATE SET"
           " rentals = rentals + excluded.rentals, codes = codes + excluded.codes,"
           " priced = priced + excluded.priced, spent = spent + excluded.spent";
}

std::string fillWaits(Form form) {
    return "INSERT INTO stats_waits(" + keyColumns(form) + ", seconds, count) SELECT " +
           keyOf("e", form) +
           ", max(e.sms_after, 0) / 1000, count(*)"
           " FROM entries e WHERE e.id >= :low AND e.id < :high AND " +
           countedRental("e") + " AND e.sms IS NOT NULL AND e.sms_after IS NOT NULL" +
           (form.byService ? " GROUP BY 1, 2, 3, 4, 5" : " GROUP BY 1, 2, 3, 4") + " ON CONFLICT(" +
           keyColumns(form) +
           ", seconds) DO UPDATE SET"
           " count = count + excluded.count";
}

// What the 'rebuild' command of FTS5 does, a slice at a time.
std::string fillText() {
    return "INSERT INTO entries_text(rowid, " + std::string(kTextColumns) + ") SELECT " +
           textValues("e") + " FROM entries e WHERE e.id >= :low AND e.id < :high";
}

}  // namespace

std::string countedRental(std::string_view alias) {
    return counted(alias, OutcomeTest::Comparisons);
}

std::string priceKept(std::string_view alias) {
    const std::string a(alias);
    return "(" + a + ".sms IS NOT NULL OR " + a + ".outcome IS NULL OR " + a +
           ".outcome = " + literal(kOutcomeHeld) + ")";
}

int migrateToStatsLayout(MigrationRun& run, bool fillAggregates) {
    int rc = run.exec(statsTables(kLayout4) + textTable());
    if (rc == SQLITE_OK) {
        rc = run.exec(triggers(kLayout4));
    }
    if (rc == SQLITE_OK && fillAggregates) {
        rc = run.sliced(fillDays(kLayout4), kDaysWeight);
    }
    if (rc == SQLITE_OK && fillAggregates) {
        rc = run.sliced(fillWaits(kLayout4), kWaitsWeight);
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(fillText(), kTextWeight);
    }
    return rc;
}

namespace {

constexpr std::string_view kDropTriggers =
    "DROP TRIGGER stats_insert; DROP TRIGGER stats_delete; DROP TRIGGER stats_update;"
    " DROP TRIGGER stats_rekey; DROP TRIGGER entries_text_update;";

}  // namespace

int replaceStatsTriggers(MigrationRun& run) {
    int rc = run.exec(kDropTriggers);
    if (rc == SQLITE_OK) {
        rc = run.exec(triggers(kLayout5));
    }
    return rc;
}

int keyStatsByService(MigrationRun& run) {
    int rc =
        run.exec(std::string(kDropTriggers) + " DROP TABLE stats_days; DROP TABLE stats_waits;");
    if (rc == SQLITE_OK) {
        rc = run.exec(statsTables(kLayout6));
    }
    if (rc == SQLITE_OK) {
        rc = run.exec(triggers(kLayout6));
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(fillDays(kLayout6), kDaysWeight);
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(fillWaits(kLayout6), kWaitsWeight);
    }
    return rc;
}

}  // namespace vorpa::history_schema
