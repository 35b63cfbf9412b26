#include "store/SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include <string>
#include <unordered_map>

#include "platform/Error.h"

namespace casewright::store {

namespace {

// How long a statement waits for another connection's write lock before it fails.
constexpr int BusyTimeoutMs = 60000;

// The store's SQL numbers its parameters $1..$n as PostgreSQL does; to SQLite "$1" is a named
// parameter, looked up by name for every bind. "?1" is SQLite's numbered form, bound by index.
std::string NumberedParameters(const std::string& sql) {
    std::string out = sql;
    for (const SqlParameter& parameter : ParametersOf(sql)) out[parameter.At] = '?';
    return out;
}

class SqliteDatabase : public Database {
public:
    SqliteDatabase(std::string path, StoreAccess access) : path_(std::move(path)), access_(access) {
        if (access == StoreAccess::ReadWrite) {
            Open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            // SQLite opens a file it may not write read-only without a word; the first write
            // (or, in write-ahead mode, the first read: its index beside the file cannot be
            // made) would fail with "attempt to write a readonly database".
            const std::string readOnly = "The results store \"" + path_ + "\" is read-only: nothing can be stored in it";
            try {
                Prepare([&] {
                    if (sqlite3_db_readonly(db_, "main") == 1) throw Error(readOnly);
                    SwitchToWal();
                });
            } catch (const Error&) {
                if (CannotInitialiseIndex()) throw Error(readOnly);
                throw;
            }
            return;
        }
        Open(path_, SQLITE_OPEN_READONLY);
        // Read once at opening, so that a file that is no database says so here.
        const auto firstRead = [&] { Execute("SELECT COUNT(*) FROM sqlite_master"); };
        try {
            Prepare(firstRead);
        } catch (const Error&) {
            // A store in write-ahead mode is read through an index beside it (-shm), which a
            // reader that may write neither the file nor its directory cannot make. Such a
            // store is read as it is on disk.
            if (!CannotInitialiseIndex()) throw;
            Open("file:" + UriPath(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            Prepare(firstRead);
        }
    }
    ~SqliteDatabase() override {
        statements_.clear();  // a connection closes only without statements
        sqlite3_close(db_);
    }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    SqlDialect Dialect() const override { return SqlDialect::SQLite; }

    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& parameters) override {
        sqlite3_stmt* statement = Prepared(sql);
        // Reset on every way out, so that the cached statement holds no lock and no values.
        const std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> reset(statement, [](sqlite3_stmt* s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        });
        // SQLite would leave a missing parameter NULL and ignore a surplus one.
        const int used = sqlite3_bind_parameter_count(statement);
        if (static_cast<std::size_t>(used) != parameters.size())
            throw Error("Results store \"" + path_ + "\": the statement takes " + std::to_string(used) +
                        " parameters, " + std::to_string(parameters.size()) + " were given");
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            const SqlValue& value = parameters[i];
            int bound = SQLITE_OK;
            if (std::holds_alternative<std::monostate>(value)) {
                bound = sqlite3_bind_null(statement, index);
            } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                bound = sqlite3_bind_int64(statement, index, *integer);
            } else if (const auto* real = std::get_if<double>(&value)) {
                bound = sqlite3_bind_double(statement, index, *real);
            } else {
                const std::string& text = std::get<std::string>(value);
                // The parameters outlive the statement's run: SQLite need not copy the text.
                bound = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
            if (bound != SQLITE_OK) Fail("cannot bind a parameter");
        }
        std::vector<SqlRow> rows;
        const int columns = sqlite3_column_count(statement);
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) Fail("a statement failed");
            SqlRow& row = rows.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
                    case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c))); break;
                    case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(statement, c)); break;
                    default: {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                        row.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                    }
                }
            }
        }
        return rows;
    }

    void Execute(const std::string& script) override {
        char* message = nullptr;
        if (const int result = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, &message); result != SQLITE_OK) {
            lastError_ = result;
            const std::string reason = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw Error("Results store \"" + path_ + "\": " + reason);
        }
    }

    // IMMEDIATE takes the write lock at once, so two importers queue on the busy timeout
    // instead of one failing when it upgrades a read to a write.
    // A reader's transaction takes no write lock.
    void Begin() override { Execute(access_ == StoreAccess::ReadOnly ? "BEGIN" : "BEGIN IMMEDIATE"); }
    void Commit() override { Execute("COMMIT"); }
    void Rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    std::string Location() const override { return path_; }

private:
    void Open(const std::string& name, int mode) {
        const int opened = sqlite3_open_v2(name.c_str(), &db_, mode | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
            sqlite3_close(db_);
            db_ = nullptr;
            throw Error("Cannot open the results store \"" + path_ + "\": " + reason);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyTimeoutMs);
    }

    // The connection's settings, then `more`; the connection is closed when either fails (the
    // destructor of a constructor that throws does not run), and db_ left null.
    template <class More>
    void Prepare(More more) {
        try {
            Execute("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
            more();
        } catch (...) {
            statements_.clear();
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }

    bool CannotInitialiseIndex() const { return (lastError_ & 0xff) == SQLITE_READONLY; }

    // A path as the path of a "file:" URI: the characters that end or escape it percent-encoded.
    static std::string UriPath(const std::string& path) {
        std::string out;
        for (const char c : path) {
            if (c == '%' || c == '?' || c == '#') {
                static constexpr char hex[] = "0123456789ABCDEF";
                out += '%';
                out += hex[static_cast<unsigned char>(c) >> 4];
                out += hex[static_cast<unsigned char>(c) & 0xF];
            } else {
                out += c;
            }
        }
        return out;
    }

    // Switching a new file to the write-ahead log takes it whole for a moment, and SQLite does
    // not wait on its busy handler there: programs that open a new store at once retry it.
    void SwitchToWal() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
        for (;;) {
            const int result = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            if (result == SQLITE_OK) return;
            lastError_ = result;
            if ((result & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until)
                throw Error("Results store \"" + path_ + "\": " + sqlite3_errmsg(db_));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    [[noreturn]] void Fail(const char* what) {
        throw Error("Results store \"" + path_ + "\": " + what + ": " + sqlite3_errmsg(db_));
    }

    // The statement of `sql`, prepared once per connection: an import runs the same few
    // statements for every block and file.
    sqlite3_stmt* Prepared(const std::string& sql) {
        if (const auto it = statements_.find(sql); it != statements_.end()) return it->second.get();
        if (statements_.size() >= MaxCachedStatements) statements_.clear();
        const std::string numbered = NumberedParameters(sql);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_, numbered.c_str(), static_cast<int>(numbered.size()), SQLITE_PREPARE_PERSISTENT,
                               &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            Fail("cannot prepare a statement");
        }
        return statements_.emplace(sql, Statement(raw, sqlite3_finalize)).first->second.get();
    }

    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    static constexpr std::size_t MaxCachedStatements = 64;

    std::string path_;
    StoreAccess access_;
    sqlite3* db_ = nullptr;
    int lastError_ = SQLITE_OK;  // of the last Execute that failed
    std::unordered_map<std::string, Statement> statements_;
};

}  // namespace

std::unique_ptr<Database> OpenSqliteStore(const std::string& path, StoreAccess access) {
    return std::make_unique<SqliteDatabase>(path, access);
}

}  // namespace casewright::store
