#pragma once

// A thin owner of SQLite's C API: a connection and its prepared statements, each closed by its
// destructor. Nothing throws; every call returns SQLite's result code (SQLITE_OK, SQLITE_ROW,
// SQLITE_DONE, or an error the caller decides about).

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorpa::sqlite {

class Statement;

// The longest one statement may run by default: far beyond any query of a real history, short
// enough that a file built to make a statement run on for ever cannot hold a thread for long.
inline constexpr std::chrono::milliseconds kStatementLimit{60'000};

// What ends a running statement early (it then fails with SQLITE_INTERRUPT): a stop asked for
// from outside (a signal to the command line, a window ending its reading thread), or the
// statement running longer than `limit`. Every connection has one, the default unless set.
struct StatementGuard {
    // Asked often while a statement runs, on the thread running it; null: never.
    std::function<bool()> stopRequested = nullptr;
    std::chrono::milliseconds limit = kStatementLimit;
};

class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // sqlite3_open_v2 with `flags` (SQLITE_OPEN_*); the connection stays closed on failure.
    // The guard watches every statement from here on.
    int open(const std::string& path, int flags);
    // Replaces the guard, for statements started from now on.
    void setGuard(StatementGuard guard);
    // The guard in use (the default before open or setGuard).
    StatementGuard guard() const { return watch_ ? watch_->guard : StatementGuard{}; }
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs one or more statements that return no rows needed by the caller.
    int exec(std::string_view sql);
    // The first column of the first row of `sql` as an integer; `fallback` without a row.
    int queryInt(std::string_view sql, std::int64_t& value, std::int64_t fallback = 0);

    // The guard and the time the running statement must end by; restarted by each exec and
    // each Statement::step.
    struct Watch {
        StatementGuard guard;
        std::chrono::steady_clock::time_point due = std::chrono::steady_clock::time_point::max();

        void restart() { due = std::chrono::steady_clock::now() + guard.limit; }
    };

  private:
    friend class Statement;

    sqlite3* db_ = nullptr;
    // On the heap, so that SQLite's pointer to it survives a move of the connection.
    std::unique_ptr<Watch> watch_;
};

class Statement {
  public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepare(const Connection& connection, std::string_view sql, bool persistent = false);

    // Values bind to the statement's named parameters (":name", the colon included); an empty
    // text binds as NULL with bindTextOrNull. A name the statement does not have makes the next
    // step() fail with SQLITE_RANGE, so that a misspelt one cannot pass unseen.
    void bind(const char* name, std::int64_t value);
    void bind(const char* name, std::string_view text);
    void bindTextOrNull(const char* name, std::string_view text);
    void bindNull(const char* name);

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step();
    // Ready for another run with new bindings.
    void reset();

    std::int64_t columnInt(int column) const;
    bool columnIsNull(int column) const;
    std::string columnText(int column) const;

  private:
    // The parameter's index, or 0 (noted as a fault) when the statement has no such name.
    int parameter(const char* name);

    sqlite3_stmt* stmt_ = nullptr;
    // The connection's, to restart its clock at each step.
    Connection::Watch* watch_ = nullptr;
    bool unknownParameter_ = false;
};

// Whether a result code means the file is not a usable database (damaged, or not SQLite).
bool isDamagedFileCode(int code);

}  // namespace vorpa::sqlite
