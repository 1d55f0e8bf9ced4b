#include "engine/store/sqlite.h"

#include <sqlite3.h>

#include <cctype>
#include <string>
#include <utility>

namespace engine::sql {

Db::~Db() {
    close();
}

Db::Db(Db&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), error_(std::move(other.error_)), code_(other.code_) {}

Db& Db::operator=(Db&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        error_ = std::move(other.error_);
        code_ = other.code_;
    }
    return *this;
}

namespace {
// "file:" and the path, every byte a URI could read otherwise escaped.
std::string fileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + query;
}
}  // namespace

bool Db::open(const std::filesystem::path& file, Mode mode) {
    close();
    const bool memory = file == ":memory:";
    int flags = SQLITE_OPEN_NOMUTEX | (memory ? 0 : SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI);
    std::string name = file.string();
    if (mode == Mode::Write) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (!memory) name = fileUri(name, "");
    } else {
        flags |= SQLITE_OPEN_READONLY;
        // readonly_shm: the index is opened for reading only and never made; without a
        // writer beside it SQLite reads the log into memory of its own.
        if (!memory) name = fileUri(name, mode == Mode::Immutable ? "?immutable=1" : "?readonly_shm=1");
    }
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        code_ = rc & 0xff;
        error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    return true;
}

void Db::close() {
    // With statements still unfinalized, close_v2 defers the real close until the last one is
    // finalized, so a Statement may be destroyed after its Db.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Db::setError(int code) {
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, becomes 19,
    // SQLITE_CONSTRAINT.
    code_ = code & 0xff;
    error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

bool Db::exec(const char* sql) {
    if (!db_) return false;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) setError(rc);
    return rc == SQLITE_OK;
}

Statement Db::prepare(std::string_view sql) {
    if (!db_) return {};
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc);
        sqlite3_finalize(stmt);
        return {};
    }
    return Statement(this, stmt);
}

// Empty both on an error and when there is no row; a NULL result reads as 0, as max() over an
// empty table does.
std::optional<std::int64_t> Db::queryInt(const char* sql) {
    Statement s = prepare(sql);
    if (!s.ok() || !s.step()) return std::nullopt;
    return s.int64(0);
}

std::int64_t Db::lastInsertId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), failed_(other.failed_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        failed_ = other.failed_;
    }
    return *this;
}

// Parameters count from 1, while the column readers count from 0.
Statement& Statement::bind(int i, std::int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
}

Statement& Statement::bind(int i, double v) {
    if (stmt_) sqlite3_bind_double(stmt_, i, v);
    return *this;
}

Statement& Statement::bind(int i, std::string_view v) {
    // TRANSIENT makes SQLite copy the text at once, so the view may expire before step.
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int i) {
    if (stmt_) sqlite3_bind_null(stmt_, i);
    return *this;
}

bool Statement::step() {
    if (!stmt_) {
        failed_ = true;
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // False from step means finished or failed; failed_ tells which.
    failed_ = rc != SQLITE_DONE;
    if (failed_ && db_) db_->setError(rc);
    return false;
}

bool Statement::run() {
    step();
    // Taken before reset(), which clears failed_.
    const bool ok = !failed_;
    reset();
    return ok;
}

void Statement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the old values; once cleared, a parameter not bound again is NULL.
    sqlite3_clear_bindings(stmt_);
    failed_ = false;
}

int Statement::columnType(int i) const {
    return stmt_ ? sqlite3_column_type(stmt_, i) : SQLITE_NULL;
}
std::int64_t Statement::int64(int i) const {
    return stmt_ ? sqlite3_column_int64(stmt_, i) : 0;
}
double Statement::real(int i) const {
    return stmt_ ? sqlite3_column_double(stmt_, i) : 0;
}
std::string Statement::text(int i) const {
    if (!stmt_) return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // The byte count is asked for after the text conversion, which can change it, and keeps
    // embedded zero bytes.
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string();
}

}  // namespace engine::sql
