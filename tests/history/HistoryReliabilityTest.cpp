// The history under the faults a desktop meets: a writer killed at any moment, two programs
// writing at once, a disk that is full. Each child process is forked before the parent starts
// any thread, and the parent waits on pipes, never on time.

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/events/EventTable.h"
#include "history/HistoryStore.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestText.h"

namespace vorpa {
namespace {

using testing::queryText;
using testing::rental;
using testing::TempFolder;

// Writes all of `value` to `fd`; false when the reader is gone.
bool writeValue(int fd, std::int64_t value) {
    return ::write(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Reads one value, or nothing at the end of the pipe.
std::optional<std::int64_t> readValue(int fd) {
    std::int64_t value = 0;
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(&value) + got, sizeof value - got);
        if (n <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return value;
}

std::string numberOf(std::int64_t serial) {
    return "1" + std::to_string(3'000'000'000LL + serial);
}

TEST(HistoryReliability, AWriterKilledAtAnyMomentLosesNoCommittedRow) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    std::mt19937 random(20240131);
    std::set<std::string> committed;
    std::int64_t serial = 0;
    for (int round = 0; round < 100; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const std::int64_t first = serial;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            auto store = HistoryStore::open(path, {.keepDays = 0});
            // Records until killed, telling the parent of each committed row.
            for (std::int64_t i = first;; ++i) {
                if (!store->record(rental(1000 + i, numberOf(i))) || !writeValue(pipeFds[1], i)) {
                    ::_exit(1);
                }
            }
        }
        ::close(pipeFds[1]);
        // Kill after 0 to 4 confirmed rows: the child is then somewhere in its next record.
        const int confirmations = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < confirmations; ++i) {
            const auto value = readValue(pipeFds[0]);
            ASSERT_TRUE(value.has_value()) << "the writer ended by itself in round " << round;
            committed.insert(numberOf(*value));
            serial = *value + 1;
        }
        ::kill(child, SIGKILL);
        // Rows confirmed before the kill reached the pipe before it; read them too.
        while (const auto value = readValue(pipeFds[0])) {
            committed.insert(numberOf(*value));
            serial = *value + 1;
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        // The next child continues after whatever the killed one may have committed unseen.
        serial += 1;
    }
    EXPECT_EQ(queryText(path, "PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
    auto store = HistoryStore::open(path, {.keepDays = 0});
    std::set<std::string> present;
    for (HistoryCursor cursor;;) {
        const HistoryPage page = store->page({}, cursor, 500);
        for (const HistoryRow& row : page.rows) {
            present.insert(row.number);
        }
        if (!page.more) {
            break;
        }
        cursor = page.next;
    }
    for (const std::string& number : committed) {
        EXPECT_TRUE(present.count(number)) << number << " was committed and is gone";
    }
    EXPECT_GE(present.size(), committed.size());
}

// Runs `sql` on a connection of its own that may write; SQLite's result.
int execOn(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return rc;
}

// Killed while the log is being copied into the file, on the store's thread or by the commit
// past the log's bound, or in the middle of a record: the text index and the statistics stay
// those of the rows on file, and every committed SMS is found by its code.
TEST(HistoryReliability, AWriterKilledWhileItsLogIsCopiedLeavesSearchAndStatisticsWhole) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    std::mt19937 random(20261218);
    std::vector<std::int64_t> committed;
    std::int64_t serial = 0;
    for (int round = 0; round < 12; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const std::int64_t first = serial;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            auto store = HistoryStore::open(path, {.keepDays = 0});
            for (std::int64_t i = first;; ++i) {
                const std::string code = std::to_string(100'000 + i);
                if (!store->record(rental(1000 + i * 10, numberOf(i))) ||
                    !store->record(testing::sms(1005 + i * 10, numberOf(i),
                                                "【微信】验证码" + code + "，5分钟内有效。",
                                                code)) ||
                    !writeValue(pipeFds[1], i)) {
                    ::_exit(1);
                }
            }
        }
        ::close(pipeFds[1]);
        // A rental and its SMS write some twenty pages: up to 600 of them pass several turns
        // of the 1000-page log.
        const int confirmations = std::uniform_int_distribution<int>(0, 600)(random);
        for (int i = 0; i < confirmations; ++i) {
            const auto value = readValue(pipeFds[0]);
            ASSERT_TRUE(value.has_value()) << "the writer ended by itself in round " << round;
            committed.push_back(*value);
            serial = *value + 1;
        }
        ::kill(child, SIGKILL);
        while (const auto value = readValue(pipeFds[0])) {
            committed.push_back(*value);
            serial = *value + 1;
        }
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        serial += 1;
    }
    EXPECT_EQ(queryText(path, "PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
    // FTS5 compares its index with the rows it was built from.
    EXPECT_EQ(execOn(path, "INSERT INTO entries_text(entries_text) VALUES('integrity-check')"),
              SQLITE_OK);
    // The aggregates against a count of the rows themselves.
    EXPECT_EQ(queryText(path, "SELECT sum(rentals) || ' ' || sum(codes) FROM stats_days"),
              queryText(path, "SELECT count(*) || ' ' || count(sms) FROM entries WHERE kind = 2"));
    auto store = HistoryStore::open(path, {.keepDays = 0});
    const HistoryStats stats = store->stats({});
    EXPECT_GE(stats.all.codes, static_cast<std::int64_t>(committed.size()));
    for (std::size_t i = 0; i < committed.size(); i += 37) {
        const std::string code = std::to_string(100'000 + committed[i]);
        const HistoryPage found = store->page({.text = code}, {}, 10);
        EXPECT_TRUE(std::any_of(found.rows.begin(), found.rows.end(),
                                [&](const HistoryRow& row) {
                                    return row.number == numberOf(committed[i]) && row.code == code;
                                }))
            << "the SMS with " << code << " was committed and is not found";
    }
}

TEST(HistoryReliability, TwoWritersAtOnceLoseNoRow) {
    TempFolder folder;
    const std::string path = folder.file("vorpa-sms/history.db");
    constexpr int kRows = 1000;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            ::close(start[1]);
            char go = 0;
            // Both begin when the parent closes the pipe: the same moment for both.
            (void)::read(start[0], &go, 1);
            // Each makes the folder and file itself if it comes first.
            auto store = HistoryStore::open(path, {.keepDays = 0});
            int failed = 0;
            for (int i = 0; i < kRows; ++i) {
                failed += store->record(rental(1000 + i, numberOf(c * kRows + i))) ? 0 : 1;
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a record failed";
    }
    auto store = HistoryStore::open(path, {.keepDays = 0});
    EXPECT_EQ(store->count({}), 2 * kRows);
    EXPECT_EQ(queryText(path, "PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
    // The file one of them was laying out never looked like another program's to the other.
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("vorpa-sms"))) {
        EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos)
            << entry.path();
    }
}

TEST(HistoryReliability, AFullDiskLeavesTheActionAndTheFileWhole) {
    TempFolder folder;
    const std::string path = folder.file("history.db");
    {
        auto store = HistoryStore::open(path, {.keepDays = 0});
        ASSERT_TRUE(store->record(rental(1000, "13800000001")));
    }
    queryText(path, "PRAGMA wal_checkpoint(TRUNCATE)", SQLITE_OPEN_READWRITE);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        testing::FakeService service;
        service.replyAlways("1");
        auto state = testing::loggedInState(service.baseUrl());
        auto store = HistoryStore::open(path, {.keepDays = 0});
        state->setHistory(store.get());
        state->setCurrentNumber("13800000001");
        testing::InMemoryWindow window;
        // From here on no file may grow: every write fails with EFBIG, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string texts;
        for (int click = 0; click < 2; ++click) {
            dispatchEvent(*state, window, ControlId::按钮_释放指定号码, ControlEvent::Clicked);
            texts += window.statusText(1) + "\n";
        }
        (void)::write(report[1], texts.data(), texts.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string texts;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        texts.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The action's own message both times; the history's failure added once.
    const std::string released = testing::gbk("当前号码已成功释放");
    EXPECT_EQ(texts, released + testing::gbk("；历史记录未能保存") + "\n" + released + "\n");
    // What was there before is whole.
    EXPECT_EQ(queryText(path, "PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
    auto store = HistoryStore::open(path, {.keepDays = 0});
    EXPECT_EQ(store->count({}), 1);
    EXPECT_EQ(store->page({}).rows.at(0).outcome, "");
}

}  // namespace
}  // namespace vorpa
