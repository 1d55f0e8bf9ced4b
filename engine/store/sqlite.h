#pragma once
// A thin owner of SQLite connections and statements: opened and finalised by their
// destructors, values always bound (never written into the text of a statement), and
// errors as return values with SQLite's own message, never thrown.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sql {

class Statement;

class Db {
  public:
    Db() = default;
    ~Db();
    Db(Db&& other) noexcept;
    Db& operator=(Db&& other) noexcept;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // How a file is opened. Write: read-write, made when missing. Read: read-only; it never
    // makes a file beside the database, reading the log (-wal) through its index (-shm) only
    // when both are there. Immutable: read-only, the file alone, as if nothing else could
    // change it (no lock, no journal, no log). A symbolic link is never followed.
    enum class Mode { Write, Read, Immutable };

    // Opens `file` (":memory:" for a database of one's own in memory). False and `error()`
    // on failure; the Db is then closed. SQLite opens lazily: most failures show at the
    // first statement.
    bool open(const std::filesystem::path& file, Mode mode);
    bool open(const std::filesystem::path& file, bool readOnly) {
        return open(file, readOnly ? Mode::Read : Mode::Write);
    }
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements that take no values (schema, pragmas, BEGIN/COMMIT).
    bool exec(const char* sql);
    // A prepared statement, or one whose ok() is false (and `error()` says why).
    Statement prepare(std::string_view sql);
    // The single integer a pragma or query answers; nullopt on failure.
    std::optional<std::int64_t> queryInt(const char* sql);

    std::int64_t lastInsertId() const;
    // The message of the last failure and its primary result code.
    const std::string& error() const { return error_; }
    int errorCode() const { return code_; }
    sqlite3* handle() const { return db_; }

    void setError(int code);

  private:
    sqlite3* db_ = nullptr;
    std::string error_;
    int code_ = 0;
};

class Statement {
  public:
    Statement() = default;
    Statement(Db* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // Parameters count from 1, as in SQLite.
    Statement& bind(int i, std::int64_t v);
    Statement& bind(int i, int v) { return bind(i, std::int64_t(v)); }
    Statement& bind(int i, double v);
    Statement& bind(int i, std::string_view v);
    Statement& bindNull(int i);
    // One step: true with a row to read; false when done or failed (see failed()).
    bool step();
    // Runs a statement that returns no rows and resets it for the next use.
    bool run();
    void reset();
    bool failed() const { return failed_; }

    int columnType(int i) const;  // SQLITE_INTEGER, SQLITE_TEXT...
    std::int64_t int64(int i) const;
    double real(int i) const;
    std::string text(int i) const;

  private:
    Db* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

}  // namespace engine::sql
