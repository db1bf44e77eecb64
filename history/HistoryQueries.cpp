// The reading half of HistoryStore: pages, counts, totals. Every query is built from fixed SQL
// pieces; what the user typed only ever reaches SQLite as a bound value.

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "history/HistoryPrice.h"
#include "history/HistorySchema.h"
#include "history/HistoryStoreImpl.h"
#include "history/TextSearch.h"

namespace vorpa {

const std::string_view kRowColumns =
    "e.id, e.kind, e.time, e.account, p.project_id, p.title, p.price, e.number, e.sms, e.code, "
    "e.sms_after, e.outcome, e.outcome_after, e.peer, e.amount, e.service";

HistoryRow readRow(const sqlite::Statement& s) {
    HistoryRow row;
    row.id = s.columnInt(0);
    row.kind = history_schema::kindOfCode(s.columnInt(1));
    row.timeMs = s.columnInt(2);
    row.account = s.columnText(3);
    row.projectId = s.columnText(4);
    row.projectTitle = s.columnText(5);
    row.price = s.columnIsNull(6) ? std::string() : formatPrice(s.columnInt(6));
    row.number = s.columnText(7);
    row.sms = s.columnText(8);
    row.code = s.columnText(9);
    row.smsTimeMs = s.columnIsNull(10) ? 0 : row.timeMs + s.columnInt(10);
    row.outcome = s.columnText(11);
    row.outcomeTimeMs = s.columnIsNull(12) ? 0 : row.timeMs + s.columnInt(12);
    row.peer = s.columnText(13);
    row.amount = s.columnText(14);
    row.service = s.columnText(15);
    return row;
}

namespace {

// The WHERE terms of a filter and the values of their named parameters.
struct Conditions {
    std::string sql;  // " AND ..." pieces
    std::vector<std::pair<const char*, std::variant<std::string, std::int64_t>>> values;

    void add(std::string_view term, const char* name,
             std::variant<std::string, std::int64_t> value) {
        sql += term;
        values.emplace_back(name, std::move(value));
    }
    void bind(sqlite::Statement& s) const {
        for (const auto& [name, value] : values) {
            std::visit([&s, name = name](const auto& v) { s.bind(name, v); }, value);
        }
    }
};

// `text` as a LIKE pattern that matches it anywhere, its own % _ and \ taken literally.
std::string likePattern(std::string_view text) {
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// The first text after every text that starts with `prefix` (byte order); empty when none is.
std::string prefixEnd(std::string prefix) {
    while (!prefix.empty()) {
        auto& last = reinterpret_cast<unsigned char&>(prefix.back());
        if (last < 0xFF) {
            ++last;
            return prefix;
        }
        prefix.pop_back();
    }
    return prefix;
}

// How the text filter reads the rows.
enum class TextReading {
    Index,  // the rows the trigram index names (when the text has three characters or more)
    Scan,   // every row in order, until the page is full
};

// The most candidates of the trigram index for which reading them beats scanning: beyond it
// the text is common enough that the newest rows fill a page sooner.
constexpr std::int64_t kMostTextCandidates = 20000;

TextReading textReadingForPage(HistoryStore::Impl& d, const HistoryFilter& filter) {
    const auto match = trigramQuery(filter.text);
    if (!match) {
        return TextReading::Scan;
    }
    sqlite::Statement* s = d.statement(
        "SELECT count(*) FROM (SELECT 1 FROM entries_text WHERE entries_text MATCH :match"
        " LIMIT :most)");
    if (s == nullptr) {
        return TextReading::Scan;
    }
    s->bind(":match", *match);
    s->bind(":most", kMostTextCandidates);
    const bool few = s->step() == SQLITE_ROW && s->columnInt(0) < kMostTextCandidates;
    s->reset();
    return few ? TextReading::Index : TextReading::Scan;
}

Conditions conditionsOf(const HistoryFilter& filter, TextReading reading = TextReading::Index) {
    Conditions c;
    if (!filter.number.empty()) {
        // A range on the number index rather than LIKE, which could not use it.
        c.add(" AND e.number >= :number", ":number", filter.number);
        if (std::string end = prefixEnd(filter.number); !end.empty()) {
            c.add(" AND e.number < :number_end", ":number_end", std::move(end));
        }
    }
    if (!filter.projectId.empty()) {
        c.add(" AND e.project IN (SELECT id FROM projects WHERE project_id = :project_id)",
              ":project_id", filter.projectId);
    }
    if (filter.sinceMs != 0) {
        c.add(" AND e.time >= :since", ":since", filter.sinceMs);
    }
    if (filter.untilMs != 0) {
        c.add(" AND e.time < :until", ":until", filter.untilMs);
    }
    if (!filter.text.empty()) {
        // One value for all its mentions.
        c.add(
            " AND (e.number LIKE :text ESCAPE '\\' OR e.code LIKE :text ESCAPE '\\'"
            " OR e.sms LIKE :text ESCAPE '\\' OR e.account LIKE :text ESCAPE '\\'"
            " OR e.peer LIKE :text ESCAPE '\\' OR e.project IN (SELECT id FROM projects WHERE"
            " project_id LIKE :text ESCAPE '\\' OR title LIKE :text ESCAPE '\\'))",
            ":text", likePattern(filter.text));
        if (auto match = trigramQuery(filter.text); match && reading == TextReading::Index) {
            // The same rows, found through the trigram index instead of reading every row:
            // the rows whose number, code, SMS, account or peer may hold the text, or whose
            // project's ID or title does; the LIKE terms above keep the exact ones.
            c.add(
                " AND (e.id IN (SELECT rowid FROM entries_text WHERE entries_text MATCH"
                " :text_match) OR e.project IN (SELECT id FROM projects WHERE"
                " project_id LIKE :text ESCAPE '\\' OR title LIKE :text ESCAPE '\\'))",
                ":text_match", std::move(*match));
        }
    }
    return c;
}

std::string kSelectRows(std::string_view where) {
    return "SELECT " + std::string(kRowColumns) +
           " FROM entries e LEFT JOIN projects p ON p.id = e.project WHERE 1" + std::string(where);
}

}  // namespace

HistoryPage HistoryStore::page(const HistoryFilter& filter, const HistoryCursor& cursor,
                               int limit) const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    HistoryPage page;
    if (limit <= 0 || !d.connect(false)) {
        return page;
    }
    const Conditions c = conditionsOf(
        filter, filter.text.empty() ? TextReading::Scan : textReadingForPage(d, filter));
    std::string sql = kSelectRows(c.sql);
    if (!cursor.atStart()) {
        sql += " AND (e.time, e.id) < (:after_time, :after_id)";
    }
    sql += " ORDER BY e.time DESC, e.id DESC LIMIT :limit";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return page;
    }
    c.bind(*s);
    if (!cursor.atStart()) {
        s->bind(":after_time", cursor.timeMs);
        s->bind(":after_id", cursor.id);
    }
    // One more than asked tells whether another page follows.
    s->bind(":limit", static_cast<std::int64_t>(limit) + 1);
    while (s->step() == SQLITE_ROW) {
        if (static_cast<int>(page.rows.size()) == limit) {
            page.more = true;
            break;
        }
        page.rows.push_back(readRow(*s));
    }
    s->reset();
    if (!page.rows.empty()) {
        page.next = {page.rows.back().timeMs, page.rows.back().id};
    }
    return page;
}

std::int64_t HistoryStore::count(const HistoryFilter& filter) const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    if (!d.connect(false)) {
        return 0;
    }
    const Conditions c = conditionsOf(filter);
    // Without conditions SQLite counts the table's pages instead of visiting every row.
    sqlite::Statement* s = d.statement(
        c.sql.empty() ? std::string("SELECT count(*) FROM entries")
                      : "SELECT count(*) FROM entries e LEFT JOIN projects p ON p.id = e.project "
                        "WHERE 1" +
                            c.sql);
    if (s == nullptr) {
        return 0;
    }
    c.bind(*s);
    const std::int64_t n = s->step() == SQLITE_ROW ? s->columnInt(0) : 0;
    s->reset();
    return n;
}

std::optional<HistoryRow> HistoryStore::row(std::int64_t id) const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    if (!d.connect(false)) {
        return std::nullopt;
    }
    sqlite::Statement* s = d.statement(kSelectRows(" AND e.id = :id"));
    if (s == nullptr) {
        return std::nullopt;
    }
    s->bind(":id", id);
    std::optional<HistoryRow> found;
    if (s->step() == SQLITE_ROW) {
        found = readRow(*s);
    }
    s->reset();
    return found;
}

std::vector<ProjectTotals> HistoryStore::totals(const HistoryFilter& filter) const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    std::vector<ProjectTotals> totals;
    if (!d.connect(false)) {
        return totals;
    }
    if (filter.text.empty() && filter.number.empty()) {
        // The same figures as the statistics keep them per day: no need to read the rows.
        for (const ProjectStats& p : statsLocked(d, {.sinceMs = filter.sinceMs,
                                                    .untilMs = filter.untilMs,
                                                    .projectId = filter.projectId})
                                         .projects) {
            totals.push_back(
                {p.projectId, p.projectTitle, p.rentals, p.codes, p.pricedRentals, p.spentUnits});
        }
        return totals;
    }
    const Conditions c = conditionsOf(filter);
    // A rental counts when it got a number and was not refused; the service keeps its price
    // when an SMS arrived or the number is still held (a number given back before its SMS is
    // refunded).
    const std::string sql =
        "SELECT p.project_id,"
        " (SELECT q.title FROM projects q WHERE q.project_id = p.project_id"
        "  ORDER BY q.id DESC LIMIT 1),"
        " count(*), count(e.sms),"
        " sum(p.price IS NOT NULL AND (e.sms IS NOT NULL OR e.outcome IS NULL"
        "     OR e.outcome = :held)),"
        " sum(CASE WHEN e.sms IS NOT NULL OR e.outcome IS NULL OR e.outcome = :held"
        "     THEN p.price END)"
        " FROM entries e JOIN projects p ON p.id = e.project"
        " WHERE " +
        history_schema::numberRowKinds("e.kind") +
        " AND e.number IS NOT NULL"
        " AND (e.outcome IS NULL OR e.outcome IN (:released, :blacklisted, :held))" +
        c.sql + " GROUP BY p.project_id ORDER BY count(*) DESC, p.project_id";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return totals;
    }
    c.bind(*s);
    s->bind(":held", kOutcomeHeld);
    s->bind(":released", kOutcomeReleased);
    s->bind(":blacklisted", kOutcomeBlacklisted);
    while (s->step() == SQLITE_ROW) {
        ProjectTotals t;
        t.projectId = s->columnText(0);
        t.projectTitle = s->columnText(1);
        t.rentals = s->columnInt(2);
        t.smsReceived = s->columnInt(3);
        t.pricedRentals = s->columnInt(4);
        t.spentUnits = s->columnIsNull(5) ? 0 : s->columnInt(5);
        totals.push_back(std::move(t));
    }
    s->reset();
    return totals;
}

std::vector<ProjectTotals> HistoryStore::projects() const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    std::vector<ProjectTotals> projects;
    if (!d.connect(false)) {
        return projects;
    }
    sqlite::Statement* s = d.statement(
        "SELECT p.project_id, (SELECT q.title FROM projects q WHERE q.project_id = p.project_id"
        " ORDER BY q.id DESC LIMIT 1) AS title"
        " FROM projects p GROUP BY p.project_id ORDER BY title, p.project_id");
    if (s == nullptr) {
        return projects;
    }
    while (s->step() == SQLITE_ROW) {
        ProjectTotals p;
        p.projectId = s->columnText(0);
        p.projectTitle = s->columnText(1);
        projects.push_back(std::move(p));
    }
    s->reset();
    return projects;
}

}  // namespace vorpa
