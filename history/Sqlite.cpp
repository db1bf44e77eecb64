/*
 * Runs SQL through SQLite while a progress callback watches how long each call takes. Opening a
 * connection registers that callback with a heap-held watch, and a prepared statement borrows a
 * pointer to the same watch. exec and step push its deadline forward just before handing control
 * to SQLite, which then calls back during the work and gives up once told to. Binding reports
 * nothing itself; a wrong parameter name is remembered and surfaces at the next step.
 */
#include "history/Sqlite.h"

#include <utility>

namespace vorpa::sqlite {

namespace {

// How many virtual machine steps SQLite takes between two looks of the guard: a few
// microseconds of work, so a stop is seen at once and the look costs nothing noticeable.
constexpr int kStepsBetweenLooks = 1000;

// A nonzero return makes SQLite abandon the running statement with SQLITE_INTERRUPT; zero lets it
// go on.
int onProgress(void* context) {
    const auto* watch = static_cast<const Connection::Watch*>(context);
    if (watch->guard.stopRequested && watch->guard.stopRequested()) {
        return 1;
    }
    return std::chrono::steady_clock::now() > watch->due ? 1 : 0;
}

}  // namespace

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), watch_(std::move(other.watch_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // The old handle goes first, because its progress handler still points at the watch that
        // the assignment below destroys.
        close();
        db_ = std::exchange(other.db_, nullptr);
        watch_ = std::move(other.watch_);
    }
    return *this;
}

void Connection::setGuard(StatementGuard guard) {
    if (!watch_) {
        watch_ = std::make_unique<Watch>();
    }
    // Overwritten in place, so the pointers held by SQLite and by prepared statements stay good.
    // The deadline already set is untouched until the next restart.
    watch_->guard = std::move(guard);
}

int Connection::open(const std::string& path, int flags) {
    close();
    // A guard set before opening is kept; only a connection without one gets the defaults.
    if (!watch_) {
        watch_ = std::make_unique<Watch>();
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A handle comes back even on failure (to read the error); it must be closed.
        sqlite3_close_v2(db);
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    // Every statement of this connection is watched, whoever prepared it.
    sqlite3_progress_handler(db, kStepsBetweenLooks, &onProgress, watch_.get());
    db_ = db;
    return rc;
}

void Connection::close() {
    if (db_ != nullptr) {
        // _v2: statements still prepared elsewhere keep the connection alive until finalised.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

int Connection::exec(std::string_view sql) {
    if (db_ == nullptr) {
        return SQLITE_MISUSE;
    }
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
    const std::string text(sql);
    // One deadline covers the whole text, so several statements in one call share the limit.
    watch_->restart();
    return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
}

int Connection::queryInt(std::string_view sql, std::int64_t& value, std::int64_t fallback) {
    Statement statement;
    int rc = statement.prepare(*this, sql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = statement.step();
    // A NULL in the first column reads as 0, not as the fallback. If prepare failed above, the
    // value is left as it was.
    value = rc == SQLITE_ROW ? statement.columnInt(0) : fallback;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      watch_(std::exchange(other.watch_, nullptr)),
      unknownParameter_(std::exchange(other.unknownParameter_, false)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        watch_ = std::exchange(other.watch_, nullptr);
        unknownParameter_ = std::exchange(other.unknownParameter_, false);
    }
    return *this;
}

int Statement::prepare(const Connection& connection, std::string_view sql, bool persistent) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    unknownParameter_ = false;
    if (!connection.isOpen()) {
        return SQLITE_MISUSE;
    }
    watch_ = connection.watch_.get();
    // With no tail pointer asked for, only the first statement in the text is compiled.
    return sqlite3_prepare_v3(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                              persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
}

int Statement::parameter(const char* name) {
    const int index = sqlite3_bind_parameter_index(stmt_, name);
    // SQLite numbers parameters from 1, so 0 can only mean the name was not found.
    if (index == 0) {
        unknownParameter_ = true;
    }
    return index;
}

void Statement::bind(const char* name, std::int64_t value) {
    sqlite3_bind_int64(stmt_, parameter(name), value);
}

void Statement::bind(const char* name, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go at once.
    sqlite3_bind_text64(stmt_, parameter(name), text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

void Statement::bindTextOrNull(const char* name, std::string_view text) {
    if (text.empty()) {
        bindNull(name);
    } else {
        bind(name, text);
    }
}

void Statement::bindNull(const char* name) {
    sqlite3_bind_null(stmt_, parameter(name));
}

int Statement::step() {
    if (stmt_ == nullptr) {
        return SQLITE_MISUSE;
    }
    if (unknownParameter_) {
        return SQLITE_RANGE;
    }
    if (watch_ != nullptr) {
        // The limit applies to each step, so reading many rows may take longer in total.
        watch_->restart();
    }
    return sqlite3_step(stmt_);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the old bindings, which would leak into the next run.
    sqlite3_clear_bindings(stmt_);
    unknownParameter_ = false;
}

std::int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::columnText(int column) const {
    // Text is fetched before its size, since the fetch may convert the value and the size must be
    // that of the UTF-8 result.
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
               : std::string();
}

bool isDamagedFileCode(int code) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace vorpa::sqlite
