#pragma once

// What the migration tests share: an older file large enough to migrate in many slices, and a
// gate that holds a migration at a point of its progress.

#include <sqlite3.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace vorpa::testing {

// The rows of the version-2 fixture, and the rentals generated after them.
inline constexpr int kFixtureRows = 7;
inline constexpr int kGeneratedRows = 4000;
// Slices this small make the generated file tell its progress many times.
inline constexpr std::int64_t kSliceRows = 250;

// Makes `path` (in a private folder) a version-2 history: the fixture at `fixtureFile`, then
// kGeneratedRows rentals of project row 2 ("1002"), every tenth with its code after 20 s.
// Returns SQLite's error message, empty on success.
inline std::string makeLargeSecondLayout(const std::string& path, const std::string& fixtureFile) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    std::ifstream in(fixtureFile, std::ios::binary);
    const std::string sql =
        std::string(std::istreambuf_iterator<char>(in), {}) +
        "WITH RECURSIVE n(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM n WHERE x < " +
        std::to_string(99 + kGeneratedRows) +
        ") INSERT INTO entries(id, kind, time, account, project, number, sms, code, sms_after) "
        "SELECT x, 2, 1700000000000 + x * 1000, 'vorpa', 2, '139' || x, "
        "CASE WHEN x % 10 = 0 THEN '验证码 ' || x END, CASE WHEN x % 10 = 0 THEN x END, "
        "CASE WHEN x % 10 = 0 THEN 20000 END FROM n;";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = rc == SQLITE_OK ? "" : (error != nullptr ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(db);
    ::chmod(path.c_str(), 0600);
    return message;
}

// Holds a migration (through its progress callback) and lets it go on.
class MigrationGate {
  public:
    // Called by the migration: waits while the gate is shut at `percent` or beyond.
    void pass(int percent) {
        std::unique_lock lock(mutex_);
        seen_.push_back(percent);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_ || percent < shutAt_; });
    }
    void shutAt(int percent) {
        const std::lock_guard lock(mutex_);
        shutAt_ = percent;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until the migration has told `percent` or more; returns what it told last.
    int awaitProgress(int percent) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !seen_.empty() && seen_.back() >= percent; });
        return seen_.back();
    }
    std::vector<int> seen() {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> seen_;
    int shutAt_ = 101;
    bool open_ = false;
};

}  // namespace vorpa::testing
