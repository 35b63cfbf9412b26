#include "results/store/SqliteDatabase.h"

#include <sqlite3.h>

#include <string>

#include "platform/Error.h"

namespace casewright::store {

namespace {

// How long a statement waits for another connection's write lock before it fails.
constexpr int BusyTimeoutMs = 60000;

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(std::string path) : path_(std::move(path)) {
        const int opened = sqlite3_open_v2(path_.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                           nullptr);
        if (opened != SQLITE_OK) {
            // A failed open usually still leaves a handle that holds the message and must be
            // closed. The text is copied first because it belongs to the connection.
            const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
            sqlite3_close(db_);
            db_ = nullptr;
            throw Error("Cannot open the results store \"" + path_ + "\": " + reason);
        }
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
        try {
            // SQLite keeps foreign key enforcement per connection, so it has to be switched on at
            // each open.
            Execute("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the handle is
            // closed here.
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }
    ~SqliteDatabase() override { sqlite3_close(db_); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    SqlDialect Dialect() const override { return SqlDialect::SQLite; }

    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& parameters) override {
        sqlite3_stmt* raw = nullptr;
        // Only the first statement of the text is compiled; scripts of several belong in Execute.
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            Fail("cannot prepare a statement");
        // Finalizes the statement on every way out, including the throws from Fail.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            // $n by name: SQLite numbers the parameters of a statement in order of appearance.
            const std::string name = std::string("$").append(std::to_string(i + 1));
            // In "b = $2 AND a = $1" the name $2 gets index 1, so parameters[1] is bound at index
            // 1 and parameters[0] at index 2.
            const int index = sqlite3_bind_parameter_index(raw, name.c_str());
            if (index == 0) continue;  // a parameter the statement does not use
            const SqlValue& value = parameters[i];
            int bound = SQLITE_OK;
            if (std::holds_alternative<std::monostate>(value)) {
                bound = sqlite3_bind_null(raw, index);
            } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                bound = sqlite3_bind_int64(raw, index, *integer);
            } else if (const auto* real = std::get_if<double>(&value)) {
                bound = sqlite3_bind_double(raw, index, *real);
            } else {
                const std::string& text = std::get<std::string>(value);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                bound = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
            if (bound != SQLITE_OK) Fail("cannot bind a parameter");
        }
        std::vector<SqlRow> rows;
        const int columns = sqlite3_column_count(raw);
        for (;;) {
            const int step = sqlite3_step(raw);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) Fail("a statement failed");
            SqlRow& row = rows.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(raw, c)) {
                    case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
                    case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(raw, c))); break;
                    case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(raw, c)); break;
                    default: {
                        // Text and blobs both arrive here. The pointer is fetched before the byte
                        // count because fetching it may convert the value; the count keeps
                        // embedded zero bytes, and an empty blob gives a null pointer.
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                        row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, c))));
                    }
                }
            }
        }
        return rows;
    }

    void Execute(const std::string& script) override {
        char* message = nullptr;
        // Stops at the first failing statement; earlier ones stay in effect unless a transaction
        // encloses them.
        if (sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string reason = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw Error("Results store \"" + path_ + "\": " + reason);
        }
    }

    // IMMEDIATE takes the write lock at once, so two importers queue on the busy timeout
    // instead of one failing when it upgrades a read to a write.
    void Begin() override { Execute("BEGIN IMMEDIATE"); }
    void Commit() override { Execute("COMMIT"); }
    void Rollback() noexcept override {
        // SQLite ends the transaction itself on some errors, and autocommit is then on again, so
        // there is nothing left to roll back. The result is dropped because this function must not
        // throw.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::string Location() const override { return path_; }

private:
    [[noreturn]] void Fail(const char* what) {
        // Reads the connection's latest error, so it must be called before any other SQLite call
        // replaces it.
        throw Error("Results store \"" + path_ + "\": " + what + ": " + sqlite3_errmsg(db_));
    }

    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> OpenSqliteStore(const std::string& path) {
    return std::make_unique<SqliteDatabase>(path);
}

}  // namespace casewright::store
