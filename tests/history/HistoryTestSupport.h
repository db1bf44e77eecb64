#pragma once

// What the history tests share: a private temporary folder per test and events written
// compactly.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "history/HistoryRecorder.h"

namespace vorpa::testing {

// A fresh folder below the test's temporary folder, removed with everything in it at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "history-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The first column of the first row of `sql` on the file at `path`, opened with `flags`, as
// text; empty without a row. The store's own connection is not involved.
inline std::string queryText(const std::string& path, const std::string& sql,
                             int flags = SQLITE_OPEN_READONLY) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

// The mode bits of `path` (rights only); -1 when it does not exist.
inline int modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// An event with the fields most tests set.
inline HistoryEvent event(HistoryKind kind, std::int64_t timeMs, std::string number = {},
                          std::string outcome = std::string(kOutcomeOk)) {
    HistoryEvent e;
    e.kind = kind;
    e.timeMs = timeMs;
    e.account = "vorpa";
    e.number = std::move(number);
    e.outcome = std::move(outcome);
    return e;
}

inline HistoryEvent rental(std::int64_t timeMs, std::string number, std::string projectId = "1001",
                           std::string title = "微信注册", std::string price = "0.50") {
    HistoryEvent e = event(HistoryKind::Rental, timeMs, std::move(number));
    e.projectId = std::move(projectId);
    e.projectTitle = std::move(title);
    e.price = std::move(price);
    return e;
}

inline HistoryEvent sms(std::int64_t timeMs, std::string number, std::string text, std::string code,
                        std::string outcome = std::string(kOutcomeReleased)) {
    HistoryEvent e = event(HistoryKind::Sms, timeMs, std::move(number), std::move(outcome));
    e.sms = std::move(text);
    e.code = std::move(code);
    return e;
}

}  // namespace vorpa::testing
