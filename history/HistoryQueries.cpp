// The reading half of HistoryStore: pages, counts, totals. Every query is built from fixed SQL
// pieces; what the user typed only ever reaches SQLite as a bound value.

#include <string>
#include <vector>

#include "history/HistoryPrice.h"
#include "history/HistorySchema.h"
#include "history/HistoryStoreImpl.h"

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

// The WHERE terms of a filter, with their values in binding order.
struct Conditions {
    std::string sql;  // " AND ..." pieces
    std::vector<std::string> texts;
    std::vector<std::int64_t> numbers;
    // Binding order: texts first as ?1.., numbers after; kept apart to bind by type.
    struct Binding {
        bool isText;
        std::size_t index;
    };
    std::vector<Binding> order;

    void text(std::string value) {
        texts.push_back(std::move(value));
        order.push_back({true, texts.size() - 1});
    }
    void number(std::int64_t value) {
        numbers.push_back(value);
        order.push_back({false, numbers.size() - 1});
    }
    int bind(sqlite::Statement& s) const {
        int index = 1;
        for (const Binding& b : order) {
            if (b.isText) {
                s.bind(index++, std::string_view(texts[b.index]));
            } else {
                s.bind(index++, numbers[b.index]);
            }
        }
        return index;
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

Conditions conditionsOf(const HistoryFilter& filter) {
    Conditions c;
    if (!filter.number.empty()) {
        // A range on the number index rather than LIKE, which could not use it.
        c.sql += " AND e.number >= ?";
        c.text(filter.number);
        const std::string end = prefixEnd(filter.number);
        if (!end.empty()) {
            c.sql += " AND e.number < ?";
            c.text(end);
        }
    }
    if (!filter.projectId.empty()) {
        c.sql += " AND e.project IN (SELECT id FROM projects WHERE project_id = ?)";
        c.text(filter.projectId);
    }
    if (filter.sinceMs != 0) {
        c.sql += " AND e.time >= ?";
        c.number(filter.sinceMs);
    }
    if (filter.untilMs != 0) {
        c.sql += " AND e.time < ?";
        c.number(filter.untilMs);
    }
    if (!filter.text.empty()) {
        c.sql +=
            " AND (e.number LIKE ?1x ESCAPE '\\' OR e.code LIKE ?1x ESCAPE '\\' OR e.sms LIKE ?1x "
            "ESCAPE '\\' OR e.account LIKE ?1x ESCAPE '\\'"
            " OR e.peer LIKE ?1x ESCAPE '\\' OR e.project IN (SELECT id FROM projects WHERE "
            "project_id LIKE ?1x ESCAPE '\\'"
            " OR title LIKE ?1x ESCAPE '\\'))";
        c.text(likePattern(filter.text));
    }
    return c;
}

// Numbers the placeholders of `c.sql` in order; the text filter's one value serves its seven
// mentions ("?1x" stands for that one placeholder).
std::string numbered(const Conditions& c, int first) {
    std::string out;
    int next = first;
    int textIndex = 0;
    for (std::size_t i = 0; i < c.sql.size(); ++i) {
        if (c.sql[i] != '?') {
            out += c.sql[i];
            continue;
        }
        if (c.sql.compare(i, 3, "?1x") == 0) {
            if (textIndex == 0) {
                textIndex = next++;
            }
            out += "?" + std::to_string(textIndex);
            i += 2;
        } else {
            out += "?" + std::to_string(next++);
        }
    }
    return out;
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
    const Conditions c = conditionsOf(filter);
    std::string sql = kSelectRows(numbered(c, 1));
    const int after = static_cast<int>(c.order.size()) + 1;
    if (!cursor.atStart()) {
        sql += " AND (e.time, e.id) < (?" + std::to_string(after) + ", ?" +
               std::to_string(after + 1) + ")";
    }
    sql += " ORDER BY e.time DESC, e.id DESC LIMIT ?" + std::to_string(after + 2);
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return page;
    }
    c.bind(*s);
    if (!cursor.atStart()) {
        s->bind(after, cursor.timeMs);
        s->bind(after + 1, cursor.id);
    }
    // One more than asked tells whether another page follows.
    s->bind(after + 2, static_cast<std::int64_t>(limit) + 1);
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
                            numbered(c, 1));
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
    sqlite::Statement* s = d.statement(kSelectRows(" AND e.id = ?1"));
    if (s == nullptr) {
        return std::nullopt;
    }
    s->bind(1, id);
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
        "     OR e.outcome = 'held')),"
        " sum(CASE WHEN e.sms IS NOT NULL OR e.outcome IS NULL OR e.outcome = 'held'"
        "     THEN p.price END)"
        " FROM entries e JOIN projects p ON p.id = e.project"
        " WHERE e.kind IN (2, 8) AND e.number IS NOT NULL"
        " AND (e.outcome IS NULL OR e.outcome IN ('released', 'blacklisted', 'held'))" +
        numbered(c, 1) + " GROUP BY p.project_id ORDER BY count(*) DESC, p.project_id";
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return totals;
    }
    c.bind(*s);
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
