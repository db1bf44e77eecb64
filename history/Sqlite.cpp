#include "history/Sqlite.h"

#include <utility>

namespace vorpa::sqlite {

Connection::~Connection() {
    close();
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

int Connection::open(const std::string& path, int flags) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A handle comes back even on failure (to read the error); it must be closed.
        sqlite3_close_v2(db);
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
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
    const std::string text(sql);
    return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
}

int Connection::queryInt(std::string_view sql, std::int64_t& value, std::int64_t fallback) {
    Statement statement;
    int rc = statement.prepare(*this, sql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = statement.step();
    value = rc == SQLITE_ROW ? statement.columnInt(0) : fallback;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string Connection::errorMessage() const {
    return db_ != nullptr ? std::string(sqlite3_errmsg(db_)) : std::string("no database");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

int Statement::prepare(const Connection& connection, std::string_view sql, bool persistent) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (!connection.isOpen()) {
        return SQLITE_MISUSE;
    }
    return sqlite3_prepare_v3(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                              persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
}

void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go at once.
    sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bindTextOrNull(int index, std::string_view text) {
    if (text.empty()) {
        bindNull(index);
    } else {
        bind(index, text);
    }
}

void Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
}

int Statement::step() {
    return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::columnText(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
               : std::string();
}

bool isDamagedFileCode(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace vorpa::sqlite
