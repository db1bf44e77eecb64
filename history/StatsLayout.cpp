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

// The statements that add the row `r` to the aggregates (sign "1") or take it out ("-1"). A
// key whose figures drop to nothing is deleted, so that pruning leaves no empty keys behind.
std::string applyRow(std::string_view r, std::string_view sign, OutcomeTest form) {
    const std::string R(r);
    const std::string S(sign);
    const std::string price = "(SELECT price FROM projects WHERE id = " + R + ".project)";
    const std::string key = dayOf(r) + ", " + R + ".project, coalesce(" + R + ".account, '')";
    const std::string keyMatch = "day = " + dayOf(r) + " AND project = " + R +
                                 ".project AND account = coalesce(" + R + ".account, '')";
    const std::string seconds = "max(" + R + ".sms_after, 0) / 1000";
    const std::string waited =
        counted(r, form) + " AND " + R + ".sms IS NOT NULL AND " + R + ".sms_after IS NOT NULL";
    std::string sql =
        "INSERT INTO stats_days(day, project, account, rentals, codes, priced, spent) SELECT " +
        key + ", " + S + ", " + S + " * (" + R + ".sms IS NOT NULL), " + S + " * (" + price +
        " IS NOT NULL AND " + priceKept(r) + "), " + S + " * CASE WHEN " + priceKept(r) +
        " THEN coalesce(" + price + ", 0) ELSE 0 END WHERE " + counted(r, form) +
        " ON CONFLICT(day, project, account) DO UPDATE SET rentals = rentals + excluded.rentals,"
        " codes = codes + excluded.codes, priced = priced + excluded.priced,"
        " spent = spent + excluded.spent;\n"
        "INSERT INTO stats_waits(day, project, account, seconds, count) SELECT " +
        key + ", " + seconds + ", " + S + " WHERE " + waited +
        " ON CONFLICT(day, project, account, seconds) DO UPDATE SET"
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
std::string sameKey() {
    return "(OLD.kind IS NEW.kind AND OLD.time IS NEW.time AND OLD.account IS NEW.account AND "
           "OLD.project IS NEW.project AND OLD.number IS NEW.number)";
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
std::string changeInPlace(OutcomeTest form) {
    const RowFigures was = figuresOf("OLD", form);
    const RowFigures is = figuresOf("NEW", form);
    const std::string key = dayOf("NEW") + ", NEW.project, coalesce(NEW.account, '')";
    const std::string keyMatch =
        "day = " + dayOf("NEW") +
        " AND project = NEW.project AND account = coalesce(NEW.account, '')";
    auto waited = [form](std::string_view r) {
        const std::string R(r);
        return "(" + counted(r, form) + " AND " + R + ".sms IS NOT NULL AND " + R +
               ".sms_after IS NOT NULL)";
    };
    auto seconds = [](std::string_view r) {
        return "max(" + std::string(r) + ".sms_after, 0) / 1000";
    };
    const std::string sameWait = "(" + waited("OLD") + " AND " + waited("NEW") + " AND " +
                                 seconds("OLD") + " = " + seconds("NEW") + ")";
    auto moveWait = [&](std::string_view r, std::string_view sign) {
        return "INSERT INTO stats_waits(day, project, account, seconds, count) SELECT " + key +
               ", " + seconds(r) + ", " + std::string(sign) + " WHERE " + waited(r) + " AND NOT " +
               sameWait +
               " ON CONFLICT(day, project, account, seconds) DO UPDATE SET"
               " count = count + excluded.count;\n";
    };
    // Terms on OLD and NEW alone are weighed once, before any lookup: a statement whose
    // condition is false costs next to nothing.
    const std::string changed = "(" + is.rental + " <> " + was.rental + " OR " + is.code + " <> " +
                                was.code + " OR " + is.priced + " <> " + was.priced + " OR " +
                                is.spent + " <> " + was.spent + ")";
    return "INSERT INTO stats_days(day, project, account, rentals, codes, priced, spent) SELECT " +
           key + ", " + is.rental + " - " + was.rental + ", " + is.code + " - " + was.code + ", " +
           is.priced + " - " + was.priced + ", " + is.spent + " - " + was.spent + " WHERE " +
           changed +
           " ON CONFLICT(day, project, account) DO UPDATE SET"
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

std::string tables() {
    return R"sql(
CREATE TABLE stats_days(
    day INTEGER NOT NULL,
    project INTEGER NOT NULL,
    account TEXT NOT NULL,
    rentals INTEGER NOT NULL,
    codes INTEGER NOT NULL,
    priced INTEGER NOT NULL,
    spent INTEGER NOT NULL,
    PRIMARY KEY(day, project, account)
) WITHOUT ROWID;
CREATE TABLE stats_waits(
    day INTEGER NOT NULL,
    project INTEGER NOT NULL,
    account TEXT NOT NULL,
    seconds INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY(day, project, account, seconds)
) WITHOUT ROWID;
CREATE VIRTUAL TABLE entries_text USING fts5()sql" +
           std::string(kTextColumns) +
           R"sql(, content='entries', content_rowid='id',
    tokenize='trigram', detail='none', columnsize=0);
)sql";
}

// The triggers that keep the tables as `entries` changes.
std::string triggers(OutcomeTest form) {
    const std::string addText = "INSERT INTO entries_text(rowid, " + std::string(kTextColumns) +
                                ") VALUES(" + textValues("NEW") + ");\n";
    const std::string removeText = "INSERT INTO entries_text(entries_text, rowid, " +
                                   std::string(kTextColumns) + ") VALUES('delete', " +
                                   textValues("OLD") + ");\n";
    return R"sql(CREATE TRIGGER stats_insert AFTER INSERT ON entries BEGIN
)sql" + applyRow("NEW", "1", form) +
           addText + R"sql(END;
CREATE TRIGGER stats_delete AFTER DELETE ON entries BEGIN
)sql" + applyRow("OLD", "-1", form) +
           removeText + R"sql(END;
CREATE TRIGGER stats_update AFTER UPDATE OF sms, sms_after, outcome ON entries
WHEN )sql" +
           sameKey() + " AND (" + counted("OLD", form) + " OR " + counted("NEW", form) +
           ") BEGIN\n" + changeInPlace(form) +
           R"sql(END;
CREATE TRIGGER stats_rekey AFTER UPDATE OF kind, time, account, project, number ON entries
WHEN NOT )sql" +
           sameKey() + " BEGIN\n" + applyRow("OLD", "-1", form) + applyRow("NEW", "1", form) +
           R"sql(END;
CREATE TRIGGER entries_text_update AFTER UPDATE OF number, code, sms, account, peer ON entries
BEGIN
)sql" + removeText +
           addText + "END;\n";
}

// The aggregates of one slice of the rows already on file (:low <= id < :high), added to
// what the slices before left, then the slice's text.
std::string fillDays() {
    return "INSERT INTO stats_days(day, project, account, rentals, codes, priced, spent) SELECT " +
           dayOf("e") +
           ", e.project, coalesce(e.account, ''), count(*), count(e.sms),"
           " sum(p.price IS NOT NULL AND " +
           priceKept("e") + "), sum(CASE WHEN " + priceKept("e") +
           " THEN coalesce(p.price, 0) ELSE 0 END)"
           " FROM entries e LEFT JOIN projects p ON p.id = e.project"
           " WHERE e.id >= :low AND e.id < :high AND " +
           countedRental("e") +
           " GROUP BY 1, 2, 3 ON CONFLICT(day, project, account) DO UPDATE SET"
           " rentals = rentals + excluded.rentals, codes = codes + excluded.codes,"
           " priced = priced + excluded.priced, spent = spent + excluded.spent";
}

std::string fillWaits() {
    return "INSERT INTO stats_waits(day, project, account, seconds, count) SELECT " + dayOf("e") +
           ", e.project, coalesce(e.account, ''), max(e.sms_after, 0) / 1000, count(*)"
           " FROM entries e WHERE e.id >= :low AND e.id < :high AND " +
           countedRental("e") +
           " AND e.sms IS NOT NULL AND e.sms_after IS NOT NULL GROUP BY 1, 2, 3, 4"
           " ON CONFLICT(day, project, account, seconds) DO UPDATE SET"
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

int migrateToStatsLayout(MigrationRun& run) {
    int rc = run.exec(tables());
    if (rc == SQLITE_OK) {
        rc = run.exec(triggers(OutcomeTest::List));
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(fillDays(), kDaysWeight);
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(fillWaits(), kWaitsWeight);
    }
    if (rc == SQLITE_OK) {
        rc = run.sliced(fillText(), kTextWeight);
    }
    return rc;
}

int replaceStatsTriggers(MigrationRun& run) {
    int rc = run.exec(
        "DROP TRIGGER stats_insert; DROP TRIGGER stats_delete; DROP TRIGGER stats_update;"
        " DROP TRIGGER stats_rekey; DROP TRIGGER entries_text_update;");
    if (rc == SQLITE_OK) {
        rc = run.exec(triggers(OutcomeTest::Comparisons));
    }
    return rc;
}

}  // namespace vorpa::history_schema
