// The history's costs, next to the same statements on a bare SQLite connection (the floor):
//   - recording: latency of one record (a rental, then its SMS), p50 and p99, and the ratio to
//     the bare statements in the same kind of transaction;
//   - at ROWS rows (default 1,000,000): opening and the window's first screen, a filter by
//     number, the CLI's `--limit 50` (in process, and the vorpa-cli program when given), a text
//     filter (a code, part of a number, an SMS word), the per-project totals and the
//     statistics (history/HistoryStats.h) next to a naive reading of the rows; and the file's
//     bytes per row.
// Prints figures; asserts nothing. Never run in CI.
//
// Usage: history_bench [ROWS [RECORDS [VORPA_CLI]]]  (defaults 1000000, 2000; the folder is a
// fresh one under $TMPDIR, removed at the end)

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "history/HistoryStore.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using vorpa::HistoryEvent;
using vorpa::HistoryKind;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// SMS of typical length: the simulator's own and a few real-world shapes, 40 to 70 characters.
const std::vector<std::string> kSmsShapes = {
    "【腾讯科技】验证码{code}"
    "，用于微信注册，5分钟内有效。验证码提供给他人可能导致帐号被盗，请勿泄露，谨防被骗。",
    "【淘宝网】验证码{code}，您正在注册成为淘宝用户，感谢您的支持！",
    "【支付宝】您的验证码是{code}，5分钟内有效，请勿泄露给他人。",
    "[Steam] Your verification code is {code}. It expires in 10 minutes.",
    "【抖音】{code}是你的验证码，10分钟内有效，请勿告诉他人。",
};
const std::vector<std::pair<std::string, std::string>> kProjects = {
    {"1001", "微信注册"}, {"1002", "支付宝"}, {"1003", "淘宝"},
    {"1004", "抖音"},     {"1005", "Steam"},  {"1006", "京东"},
};

std::string smsText(std::size_t shape, const std::string& code) {
    std::string text = kSmsShapes[shape % kSmsShapes.size()];
    text.replace(text.find("{code}"), 6, code);
    return text;
}

std::string numberOf(std::int64_t i) {
    return "1" + std::to_string(3'000'000'000LL + (i * 7919) % 6'999'999'999LL);
}

// Bytes this process has handed to write calls so far (the log, the file, checkpoints).
long long bytesWritten() {
    long long bytes = -1;
    if (std::FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io) != nullptr) {
            if (std::sscanf(line, "wchar: %lld", &bytes) == 1) {
                break;
            }
        }
        std::fclose(io);
    }
    return bytes;
}

// The recording figures: the store, then the same statements on a bare connection.
void benchRecording(const std::string& folder, int records) {
    std::vector<double> store;
    const long long storeStart = bytesWritten();
    {
        auto history = vorpa::HistoryStore::open(folder + "/record.db", {.keepDays = 0});
        for (int i = 0; i < records; ++i) {
            HistoryEvent rental;
            rental.kind = HistoryKind::Rental;
            rental.account = "vorpa";
            rental.projectId = kProjects[i % kProjects.size()].first;
            rental.projectTitle = kProjects[i % kProjects.size()].second;
            rental.price = "0.50";
            rental.number = numberOf(i);
            auto start = Clock::now();
            history->record(rental);
            store.push_back(msSince(start));
            HistoryEvent sms;
            sms.kind = HistoryKind::Sms;
            sms.account = "vorpa";
            sms.number = rental.number;
            sms.code = std::to_string(100000 + i);
            sms.sms = smsText(static_cast<std::size_t>(i), sms.code);
            sms.outcome = std::string(vorpa::kOutcomeReleased);
            start = Clock::now();
            history->record(sms);
            store.push_back(msSince(start));
        }
    }
    // Closing the store copied its log into the file: counted, as the floor's is.
    const long long storeBytes = bytesWritten() - storeStart;

    // The floor: one connection with the same pragmas (journal, syncs, secure deletion) and
    // layout, prepared statements, the same transactions (find the project, insert; find the
    // rental, update), SQLite's own checkpoint inside the commit that fills the log.
    std::vector<double> bare;
    {
        auto seed = vorpa::HistoryStore::open(folder + "/bare.db", {.keepDays = 0});
        HistoryEvent first;
        first.kind = HistoryKind::Login;
        seed->record(first);
    }
    const long long bareStart = bytesWritten();
    sqlite3* db = nullptr;
    sqlite3_open(("file:" + folder + "/bare.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=FAST;",
                 nullptr, nullptr, nullptr);
    // The floor keeps the rows and their indexes only: without the triggers that keep the
    // statistics and the text index, which are what the store's figure pays for.
    sqlite3_exec(db,
                 "DROP TRIGGER stats_insert; DROP TRIGGER stats_delete; DROP TRIGGER "
                 "stats_update; DROP TRIGGER entries_text_update;",
                 nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* findProject = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* findRental = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id FROM projects WHERE project_id = ?1 AND title = ?2 AND price IS "
                       "?3 ORDER BY id DESC LIMIT 1",
                       -1, &findProject, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO entries(kind, time, account, project, number) VALUES(2, ?1, "
                       "'vorpa', ?2, ?3)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT id, time FROM entries WHERE number = ?1 AND kind IN (2, 8) ORDER "
                       "BY time DESC, id DESC LIMIT 1",
                       -1, &findRental, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE entries SET sms = ?1, code = ?2, sms_after = ?3, outcome = "
                       "'released', outcome_after = ?3 WHERE id = ?4",
                       -1, &update, nullptr);
    sqlite3_exec(db, "INSERT INTO projects(project_id, title, price) VALUES('1001', 'x', 5000)",
                 nullptr, nullptr, nullptr);
    for (int i = 0; i < records; ++i) {
        const std::string number = numberOf(i);
        auto start = Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(findProject, 1, "1001", -1, SQLITE_STATIC);
        sqlite3_bind_text(findProject, 2, "x", -1, SQLITE_STATIC);
        sqlite3_bind_int64(findProject, 3, 5000);
        sqlite3_step(findProject);
        const sqlite3_int64 project = sqlite3_column_int64(findProject, 0);
        sqlite3_reset(findProject);
        sqlite3_bind_int64(insert, 1, 1000 + i);
        sqlite3_bind_int64(insert, 2, project);
        sqlite3_bind_text(insert, 3, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        bare.push_back(msSince(start));

        const std::string code = std::to_string(100000 + i);
        const std::string text = smsText(static_cast<std::size_t>(i), code);
        start = Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(findRental, 1, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(findRental);
        const sqlite3_int64 id = sqlite3_column_int64(findRental, 0);
        sqlite3_reset(findRental);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 3, 500);
        sqlite3_bind_int64(update, 4, id);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        bare.push_back(msSince(start));
    }
    for (sqlite3_stmt* s : {findProject, insert, findRental, update}) {
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    const long long bareBytes = bytesWritten() - bareStart;

    const double storeP50 = percentile(store, 0.5);
    const double storeP99 = percentile(store, 0.99);
    const double bareP50 = percentile(bare, 0.5);
    const double bareP99 = percentile(bare, 0.99);
    std::printf("recording (%d rentals + %d SMS, WAL, synchronous=NORMAL)\n", records, records);
    std::printf(
        "  store       p50 %8.3f ms   p99 %8.3f ms   p99.9 %8.3f ms   written %5.1f KB a "
        "record\n",
        storeP50, storeP99, percentile(store, 0.999),
        static_cast<double>(storeBytes) / 1024 / static_cast<double>(store.size()));
    std::printf(
        "  bare SQLite p50 %8.3f ms   p99 %8.3f ms   p99.9 %8.3f ms   written %5.1f KB a "
        "record\n",
        bareP50, bareP99, percentile(bare, 0.999),
        static_cast<double>(bareBytes) / 1024 / static_cast<double>(bare.size()));
    std::printf("  ratio       p50 %8.2fx     p99 %8.2fx\n", storeP50 / bareP50,
                storeP99 / bareP99);
}

// A history of `rows` rows as a long use of the program leaves it, written straight into the
// store's layout in one transaction (recording them one by one would take an hour).
void fill(const std::string& path, std::int64_t rows) {
    {
        auto seed = vorpa::HistoryStore::open(path, {.keepDays = 0});
        HistoryEvent first;
        first.kind = HistoryKind::Login;
        first.account = "vorpa";
        seed->record(first);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t p = 0; p < kProjects.size(); ++p) {
        const std::string sql = "INSERT INTO projects(project_id, title, price) VALUES('" +
                                kProjects[p].first + "', '" + kProjects[p].second + "', " +
                                std::to_string(5000 * (p + 1)) + ")";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO entries(kind, time, account, project, number, sms, code, "
                       "sms_after, outcome, outcome_after) VALUES(2, ?1, 'vorpa', ?2, ?3, ?4, ?5, "
                       "?6, 'released', ?6)",
                       -1, &insert, nullptr);
    std::mt19937_64 random(42);
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // A row every 5 seconds, back from now.
    const std::int64_t start = now - rows * 5000;
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::string number = numberOf(i);
        const std::string code = std::to_string(100000 + random() % 900000);
        const std::string text = smsText(static_cast<std::size_t>(random() % 5), code);
        sqlite3_bind_int64(insert, 1, start + i * 5000);
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(1 + random() % kProjects.size()));
        sqlite3_bind_text(insert, 3, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, static_cast<sqlite3_int64>(10000 + random() % 60000));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Runs `query` once cold (a new process would) and then best of 5.
struct Timing {
    double first = 0;
    double best = 0;
};

Timing timeIt(const std::function<void()>& query) {
    Timing t;
    auto start = Clock::now();
    query();
    t.first = msSince(start);
    t.best = t.first;
    for (int i = 0; i < 5; ++i) {
        start = Clock::now();
        query();
        t.best = std::min(t.best, msSince(start));
    }
    return t;
}

// The bare floor of a query: prepare, bind, step every row, finalize.
void bareQuery(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sqlite3_bind_text(s, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_finalize(s);
}

void printPair(const char* what, const Timing& store, const Timing& bare) {
    std::printf("  %-34s store %8.2f ms (first %8.2f)   bare %8.2f ms   ratio %5.2fx\n", what,
                store.best, store.first, bare.best, store.best / bare.best);
}

void benchQueries(const std::string& folder, std::int64_t rows, const std::string& cli) {
    const std::string path = folder + "/vorpa-sms/history.db";
    fs::create_directories(folder + "/vorpa-sms");
    fs::permissions(folder + "/vorpa-sms", fs::perms::owner_all);
    auto start = Clock::now();
    fill(path, rows);
    std::printf("\nqueries at %lld rows (filled in %.1f s)\n", static_cast<long long>(rows),
                msSince(start) / 1000);

    start = Clock::now();
    auto store = vorpa::HistoryStore::open(path, {.keepDays = 0});
    const auto firstScreen = store->page({}, {}, 100);
    std::printf("  %-34s %8.2f ms (%zu rows)\n", "open + first screen (100 rows)", msSince(start),
                firstScreen.rows.size());

    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string select =
        "SELECT e.id, e.kind, e.time, e.account, p.project_id, p.title, p.price, e.number, "
        "e.sms, e.code, e.sms_after, e.outcome, e.outcome_after, e.peer, e.amount, e.service "
        "FROM entries e LEFT JOIN projects p ON p.id = e.project ";
    const std::string number = numberOf(rows / 2);

    printPair("first screen (100 rows)", timeIt([&] { store->page({}, {}, 100); }), timeIt([&] {
                  bareQuery(db, select + "ORDER BY e.time DESC, e.id DESC LIMIT 101", {});
              }));
    printPair(
        "filter by number", timeIt([&] { store->page({.number = number}, {}, 100); }), timeIt([&] {
            bareQuery(db, select + "WHERE e.number = ?1 ORDER BY e.time DESC LIMIT 101", {number});
        }));
    printPair("--limit 50", timeIt([&] { store->page({}, {}, 50); }), timeIt([&] {
                  bareQuery(db, select + "ORDER BY e.time DESC, e.id DESC LIMIT 51", {});
              }));
    // The same statements as the store's (history/HistoryQueries.cpp), on the bare connection.
    const std::string textWhere =
        "WHERE (e.number LIKE ?1 ESCAPE '\\' OR e.code LIKE ?1 ESCAPE '\\' OR e.sms LIKE ?1 "
        "ESCAPE '\\' OR e.account LIKE ?1 ESCAPE '\\' OR e.peer LIKE ?1 ESCAPE '\\' OR "
        "e.project IN (SELECT id FROM projects WHERE project_id LIKE ?1 ESCAPE '\\' OR title "
        "LIKE ?1 ESCAPE '\\')) ";
    printPair("text filter (a code, whole file)",
              timeIt([&] { store->page({.text = "999999"}, {}, 100); }), timeIt([&] {
                  bareQuery(db, select + textWhere + "ORDER BY e.time DESC, e.id DESC LIMIT 101",
                            {"%999999%"});
              }));
    const std::int64_t monthAgo = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count() -
                                  30LL * 86'400'000;
    printPair("totals per project, last 30 days",
              timeIt([&] { store->totals({.sinceMs = monthAgo}); }), timeIt([&] {
                  bareQuery(db,
                            "SELECT p.project_id, (SELECT q.title FROM projects q WHERE "
                            "q.project_id = p.project_id ORDER BY q.id DESC LIMIT 1), count(*), "
                            "count(e.sms), sum(p.price IS NOT NULL AND (e.sms IS NOT NULL OR "
                            "e.outcome IS NULL OR e.outcome = 'held')), sum(CASE WHEN e.sms IS "
                            "NOT NULL OR e.outcome IS NULL OR e.outcome = 'held' THEN p.price "
                            "END) FROM entries e JOIN projects p ON p.id = e.project WHERE "
                            "e.kind IN (2, 8) AND e.number IS NOT NULL AND (e.outcome IS NULL OR "
                            "e.outcome IN ('released', 'blacklisted', 'held')) AND e.time >= " +
                                std::to_string(monthAgo) +
                                " GROUP BY p.project_id ORDER BY count(*) DESC, p.project_id",
                            {});
              }));
    // The statistics as a naive reading of the rows would get them: the figures grouped per
    // project, then every wait in order for the median and the 90th percentile.
    const auto naiveStats = [&db](std::int64_t since) {
        const std::string where =
            " FROM entries e JOIN projects p ON p.id = e.project WHERE e.kind IN (2, 8) AND "
            "e.number IS NOT NULL AND (e.outcome IS NULL OR e.outcome IN ('released', "
            "'blacklisted', 'held')) AND e.time >= " +
            std::to_string(since);
        bareQuery(db,
                  "SELECT p.project_id, count(*), count(e.sms), sum(CASE WHEN e.sms IS NOT NULL "
                  "OR e.outcome IS NULL OR e.outcome = 'held' THEN p.price END)" +
                      where + " GROUP BY p.project_id",
                  {});
        bareQuery(db,
                  "SELECT p.project_id, e.sms_after" + where +
                      " AND e.sms_after IS NOT NULL ORDER BY 1, 2",
                  {});
    };
    printPair("statistics, last 30 days", timeIt([&] { store->stats({.sinceMs = monthAgo}); }),
              timeIt([&] { naiveStats(monthAgo); }));
    printPair("statistics, whole file", timeIt([&] { store->stats({}); }),
              timeIt([&] { naiveStats(0); }));
    // The board's figures: one account at one service (the rows here were recorded without
    // one), from the day totals kept per service and the rows of the period's first and last
    // day.
    printPair("board figures, last 30 days", timeIt([&] {
                  store->stats({.sinceMs = monthAgo, .account = "vorpa", .service = ""});
              }),
              timeIt([&] { naiveStats(monthAgo); }));
    const std::string part = number.substr(3, 5);
    printPair("text filter (part of a number)",
              timeIt([&] { store->page({.text = part}, {}, 100); }), timeIt([&] {
                  bareQuery(db, select + textWhere + "ORDER BY e.time DESC, e.id DESC LIMIT 101",
                            {"%" + part + "%"});
              }));
    printPair("text filter (an SMS word)", timeIt([&] { store->page({.text = "Steam"}, {}, 100); }),
              timeIt([&] {
                  bareQuery(db, select + textWhere + "ORDER BY e.time DESC, e.id DESC LIMIT 101",
                            {"%Steam%"});
              }));
    printPair("count (whole file)", timeIt([&] { store->count({}); }),
              timeIt([&] { bareQuery(db, "SELECT count(*) FROM entries", {}); }));
    sqlite3_close(db);
    store.reset();

    if (!cli.empty()) {
        // The whole program: start, open, 50 rows, exit.
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            std::fflush(stdout);  // the child must not print this process's buffer again
            const auto begin = Clock::now();
            const pid_t child = ::fork();
            if (child == 0) {
                ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
                std::freopen("/dev/null", "w", stdout);
                ::execl(cli.c_str(), cli.c_str(), "--no-history", "history", "--limit", "50",
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            runs.push_back(msSince(begin));
        }
        std::printf("  %-34s %8.2f ms (best of 5, whole process)\n", "vorpa-cli history --limit 50",
                    *std::min_element(runs.begin(), runs.end()));
    }

    struct stat info {};
    ::stat(path.c_str(), &info);
    std::printf("  %-34s %8.1f bytes (%lld bytes for %lld rows)\n", "file size per row",
                static_cast<double>(info.st_size) / static_cast<double>(rows + 1),
                static_cast<long long>(info.st_size), static_cast<long long>(rows + 1));
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const int records = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string cli = argc > 3 ? argv[3] : "";
    std::string folder = (fs::temp_directory_path() / "history-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    benchRecording(folder, records);
    benchQueries(folder, rows, cli);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
