// HistoryStore::stats: whole days of the period from the aggregates that the recording keeps
// (history/StatsLayout.h), the rest of the period's first and last day from the rows
// themselves, both through the same definition of a counted rental.

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "history/HistoryStoreImpl.h"
#include "history/StatsLayout.h"

namespace vorpa {
namespace {

namespace schema = history_schema;

constexpr std::int64_t kNoLowerBound = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNoUpperBound = std::numeric_limits<std::int64_t>::max();

// The period split into whole days, read from the aggregates, and the times around them.
struct Split {
    // Both stay 0 when no whole day fits, which makes statsLocked skip the aggregates.
    std::int64_t firstDay = 0;  // aggregates for days firstDay <= day < endDay
    std::int64_t endDay = 0;
    // Rows with time in [from, to) of each end; an empty span when from >= to.
    std::pair<std::int64_t, std::int64_t> head = {0, 0};
    std::pair<std::int64_t, std::int64_t> tail = {0, 0};
};

Split split(const StatsFilter& filter) {
    const std::int64_t day = schema::kMsPerStatsDay;
    const std::int64_t from = filter.sinceMs != 0 ? filter.sinceMs : kNoLowerBound;
    const std::int64_t to = filter.untilMs != 0 ? filter.untilMs : kNoUpperBound;
    Split s;
    // Days are counted from the epoch; rows before it (never written by a sane clock) are read
    // as rows.
    s.firstDay = from <= 0 ? 0 : (from + day - 1) / day;
    // Without an upper bound this is the last day whose start still fits in 64 bits, so the
    // multiplication for the tail cannot overflow.
    s.endDay = to == kNoUpperBound ? kNoUpperBound / day : (to <= 0 ? 0 : to / day);
    // With no whole day inside, the period becomes a single head and the tail stays empty. From
    // day 1.2 to day 1.8 the rounding gives firstDay 2 and endDay 1; going on would make head
    // [1.2, 2) and tail [1, 1.8), which overlap and reach outside the period.
    if (s.firstDay >= s.endDay) {
        s.firstDay = s.endDay = 0;
        s.head = {from, to};
        return s;
    }
    s.head = {from, s.firstDay * day};
    s.tail = {s.endDay * day, to};
    return s;
}

// The optional conditions of the filter, on the `account`, `service` and `project_id` columns
// as named (no service: the figures of every service, summed).
std::string filterTerms(const StatsFilter& filter, std::string_view account,
                        std::string_view service) {
    // Each term begins with AND, so the result must follow an existing condition. Only column
    // names go into the text, while the values are bound later by bindFilter. The project term
    // names the alias `p`, which the calling statement must give to `projects`.
    std::string sql;
    if (!filter.account.empty()) {
        sql += " AND " + std::string(account) + " = :account";
    }
    if (!filter.projectId.empty()) {
        sql += " AND p.project_id = :project_id";
    }
    // Tests whether a service was given, not whether it is empty: an empty address is a real
    // choice and selects the rentals recorded without one.
    if (filter.service) {
        sql += " AND " + std::string(service) + " = :service";
    }
    return sql;
}

// Repeats the conditions of filterTerms one for one, so that a value is bound exactly when its
// parameter is in the statement. Change the two together.
void bindFilter(sqlite::Statement& s, const StatsFilter& filter) {
    if (!filter.account.empty()) {
        s.bind(":account", filter.account);
    }
    if (!filter.projectId.empty()) {
        s.bind(":project_id", filter.projectId);
    }
    if (filter.service) {
        s.bind(":service", *filter.service);
    }
}

using Figures = std::map<std::string, ProjectStats>;

int readAggregates(HistoryStore::Impl& d, const StatsFilter& filter, const Split& span,
                   Figures& figures) {
    const std::string where =
        " FROM %T s JOIN projects p ON p.id = s.project"
        " WHERE s.day >= :first AND s.day < :end" +
        filterTerms(filter, "s.account", "s.service");
    // SQL cannot bind a table name, so it is put into a copy of the shared text. Both statements
    // thereby cover the same days and the same filter.
    auto from = [&where](std::string_view table) {
        std::string sql = where;
        sql.replace(sql.find("%T"), 2, table);
        return sql;
    };
    sqlite::Statement* days = d.statement(
        "SELECT p.project_id, sum(s.rentals), sum(s.codes), sum(s.priced),"
        " sum(s.spent)" +
        from("stats_days") + " GROUP BY p.project_id");
    if (days == nullptr) {
        return SQLITE_ERROR;
    }
    days->bind(":first", span.firstDay);
    days->bind(":end", span.endDay);
    bindFilter(*days, filter);
    int rc = SQLITE_OK;
    while ((rc = days->step()) == SQLITE_ROW) {
        // The map entry is created at a project's first row. Figures are added rather than
        // assigned because the head and tail rows later go into the same entry.
        ProjectStats& p = figures[days->columnText(0)];
        p.rentals += days->columnInt(1);
        p.codes += days->columnInt(2);
        p.pricedRentals += days->columnInt(3);
        p.spentUnits += days->columnInt(4);
    }
    // Reset comes before the result is checked, so the statement is also released when a step
    // failed.
    days->reset();
    if (rc != SQLITE_DONE) {
        return rc;
    }
    sqlite::Statement* waits =
        d.statement("SELECT p.project_id, s.seconds, sum(s.count)" + from("stats_waits") +
                    " GROUP BY p.project_id, s.seconds");
    if (waits == nullptr) {
        return SQLITE_ERROR;
    }
    waits->bind(":first", span.firstDay);
    waits->bind(":end", span.endDay);
    bindFilter(*waits, filter);
    while ((rc = waits->step()) == SQLITE_ROW) {
        figures[waits->columnText(0)].waits[waits->columnInt(1)] += waits->columnInt(2);
    }
    waits->reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int readRows(HistoryStore::Impl& d, const StatsFilter& filter,
             std::pair<std::int64_t, std::int64_t> span, Figures& figures) {
    if (span.first >= span.second) {
        return SQLITE_OK;
    }
    // An SMS without a recorded delay counts as a code but yields a NULL wait. A negative delay
    // counts as 0 and 2999 ms as 2 seconds. A kept price that is unknown adds nothing to the
    // spending and is not counted as priced. The inner join drops entries that have no project.
    const std::string sql =
        "SELECT p.project_id, e.sms IS NOT NULL,"
        " CASE WHEN e.sms IS NOT NULL AND e.sms_after IS NOT NULL"
        "  THEN max(e.sms_after, 0) / 1000 END,"
        " p.price IS NOT NULL AND " +
        schema::priceKept("e") + ", CASE WHEN " + schema::priceKept("e") +
        " THEN coalesce(p.price, 0) ELSE 0 END"
        " FROM entries e JOIN projects p ON p.id = e.project"
        " WHERE e.time >= :from AND e.time < :to AND " +
        schema::countedRental("e") +
        filterTerms(filter, "coalesce(e.account, '')", "coalesce(e.service, '')");
    sqlite::Statement* s = d.statement(sql);
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    s->bind(":from", span.first);
    s->bind(":to", span.second);
    bindFilter(*s, filter);
    int rc = SQLITE_OK;
    while ((rc = s->step()) == SQLITE_ROW) {
        ProjectStats& p = figures[s->columnText(0)];
        ++p.rentals;
        p.codes += s->columnInt(1);
        // A NULL wait must stay out of the map, where it would distort the percentiles.
        if (!s->columnIsNull(2)) {
            ++p.waits[s->columnInt(2)];
        }
        p.pricedRentals += s->columnInt(3);
        p.spentUnits += s->columnInt(4);
    }
    s->reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The newest title of each project ID.
int readTitles(HistoryStore::Impl& d, Figures& figures) {
    sqlite::Statement* s = d.statement("SELECT project_id, title FROM projects ORDER BY id");
    if (s == nullptr) {
        return SQLITE_ERROR;
    }
    int rc = SQLITE_OK;
    while ((rc = s->step()) == SQLITE_ROW) {
        // Rows come in ascending id, so a later title overwrites an earlier one. Using find
        // instead of [] keeps projects without figures in this period from getting an entry.
        if (auto found = figures.find(s->columnText(0)); found != figures.end()) {
            found->second.projectTitle = s->columnText(1);
        }
    }
    s->reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

HistoryStats HistoryStore::stats(const StatsFilter& filter) const {
    // statsLocked takes no lock itself, so the mutex has to be held around the whole call.
    const std::lock_guard lock(impl_->mutex);
    return statsLocked(*impl_, filter);
}

// Figures are gathered in a local map and moved to the result only after every read succeeded. A
// failure therefore gives empty statistics, never partial sums.
HistoryStats statsLocked(HistoryStore::Impl& d, const StatsFilter& filter) {
    HistoryStats stats;
    if (!d.connect(false)) {
        return stats;
    }
    const Split span = split(filter);
    Figures figures;
    // One read transaction, so that a record committed between the parts is not half seen.
    if (d.db.exec("BEGIN") != SQLITE_OK) {
        return stats;
    }
    int rc = span.firstDay < span.endDay ? readAggregates(d, filter, span, figures) : SQLITE_OK;
    if (rc == SQLITE_OK) {
        rc = readRows(d, filter, span.head, figures);
    }
    if (rc == SQLITE_OK) {
        rc = readRows(d, filter, span.tail, figures);
    }
    if (rc == SQLITE_OK) {
        rc = readTitles(d, figures);
    }
    // Runs after a failed read as well, so that the transaction does not stay open on the
    // connection.
    d.db.exec("COMMIT");
    if (rc != SQLITE_OK) {
        return stats;
    }
    for (auto& [projectId, figure] : figures) {
        // Aggregates can sum to zero rentals; such a project gets no line and adds nothing to the
        // total.
        if (figure.rentals == 0) {
            continue;
        }
        figure.projectId = projectId;
        // Must come before the push_back, which moves the figure's contents away.
        stats.all.add(figure);
        stats.projects.push_back(std::move(figure));
    }
    // The map delivers projects in ID order and the stable sort keeps it among equal rental
    // counts. IDs compare as text, so "10" comes before "9".
    std::stable_sort(
        stats.projects.begin(), stats.projects.end(),
        [](const ProjectStats& a, const ProjectStats& b) { return a.rentals > b.rentals; });
    return stats;
}

}  // namespace vorpa

namespace vorpa {

// Reads the rows alone, since the aggregates' days start at UTC midnight and an offset shifts that
// boundary. With an offset of 8 hours, a rental at 20:00 UTC on day 100 counts for day 101. The
// first of each pair is that shifted day number, the second the units spent.
std::vector<std::pair<std::int64_t, std::int64_t>> HistoryStore::spendByDay(
    const StatsFilter& filter, std::int64_t utcOffsetMs) const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    std::vector<std::pair<std::int64_t, std::int64_t>> days;
    if (!d.connect(false)) {
        return days;
    }
    const std::string kept = history_schema::priceKept("e");
    // HAVING drops days on which nothing was spent, so the result can have gaps between its day
    // numbers.
    sqlite::Statement* s =
        d.statement("SELECT (e.time + :offset) / :day, sum(CASE WHEN " + kept +
                    " THEN coalesce(p.price, 0) ELSE 0 END) FROM entries e JOIN projects p ON"
                    " p.id = e.project WHERE e.time >= :from AND e.time < :to AND " +
                    history_schema::countedRental("e") +
                    filterTerms(filter, "coalesce(e.account, '')", "coalesce(e.service, '')") +
                    " GROUP BY 1 HAVING sum(CASE WHEN " + kept +
                    " THEN coalesce(p.price, 0) ELSE 0 END) > 0 ORDER BY 1");
    if (s == nullptr) {
        return days;
    }
    s->bind(":offset", utcOffsetMs);
    s->bind(":day", history_schema::kMsPerStatsDay);
    s->bind(":from", filter.sinceMs != 0 ? filter.sinceMs : kNoLowerBound);
    s->bind(":to", filter.untilMs != 0 ? filter.untilMs : kNoUpperBound);
    bindFilter(*s, filter);
    while (s->step() == SQLITE_ROW) {
        days.emplace_back(s->columnInt(0), s->columnInt(1));
    }
    s->reset();
    return days;
}

std::vector<std::string> HistoryStore::accounts() const {
    Impl& d = *impl_;
    const std::lock_guard lock(d.mutex);
    std::vector<std::string> accounts;
    if (!d.connect(false)) {
        return accounts;
    }
    // The aggregates repeat an account for its different days and projects, hence DISTINCT. The
    // empty name is left out because it names no account.
    sqlite::Statement* s =
        d.statement("SELECT DISTINCT account FROM stats_days WHERE account <> '' ORDER BY 1");
    if (s == nullptr) {
        return accounts;
    }
    while (s->step() == SQLITE_ROW) {
        accounts.push_back(s->columnText(0));
    }
    s->reset();
    return accounts;
}

}  // namespace vorpa
