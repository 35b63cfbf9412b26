// One connection to a results store, whichever backend holds it: an SQLite file or a PostgreSQL
// server. The store's SQL is written once with $1..$n parameters and runs on both; the little
// that differs between the dialects (the schema's key columns) asks Dialect().
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace casewright::store {

// A parameter or a column value: NULL, an integer, a real or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// A value as a number: an integer, a real, or a text that is one whole number (a server may hand
// aggregates back as text); none otherwise.
inline std::optional<double> SqlNumber(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) {
        double parsed = 0;
        const auto end = std::from_chars(s->data(), s->data() + s->size(), parsed);
        if (end.ec == std::errc() && end.ptr == s->data() + s->size()) return parsed;
    }
    return std::nullopt;
}

enum class SqlDialect { SQLite, PostgreSQL };

// The column type of a key that numbers a table's rows by itself, in the dialect's words.
inline const char* AutoKeyType(SqlDialect dialect) {
    return dialect == SqlDialect::SQLite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
}

// How a store is opened: to write (an import, a migration), or only to read (the queries: an
// SQLite file opened read-only and left in its journal mode, a server session whose
// transactions are read-only).
enum class StoreAccess { ReadWrite, ReadOnly };

class Database {
public:
    virtual ~Database() = default;

    virtual SqlDialect Dialect() const = 0;

    // One statement with $1..$n bound to `parameters` in order; the rows it yields, every
    // column as the backend returns it (integers as std::int64_t, reals as double, text as
    // std::string, NULL as std::monostate). Errors: casewright::Error naming the store; so is
    // a number of parameters other than the statement's.
    virtual std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& parameters = {}) = 0;

    // A script of statements without parameters (the schema, its migrations).
    virtual void Execute(const std::string& script) = 0;

    virtual void Begin() = 0;
    virtual void Commit() = 0;
    // Undoes the open transaction; never throws (it runs while an error unwinds).
    virtual void Rollback() noexcept = 0;

    // Where the store is, for messages: the file's path, or the server's URI with any password
    // left out. Never carries a credential.
    virtual std::string Location() const = 0;
};

// A parameter $n of a statement: where its "$" is and its number.
struct SqlParameter {
    std::size_t At = 0;
    std::size_t Number = 0;
};
// The parameters of `sql` outside quoted text and names and "--" comments, in order.
std::vector<SqlParameter> ParametersOf(const std::string& sql);

// Opens the store named by `location`: a server's address (IsPostgresLocation) names a server,
// anything else an SQLite file, which ReadWrite creates when it is missing. ReadWrite on a store
// that cannot be written (a read-only file, a read-only server) raises an Error saying so.
std::unique_ptr<Database> OpenStore(const std::string& location, StoreAccess access = StoreAccess::ReadWrite);

// One transaction over a scope: rolled back unless Commit() was reached.
class Transaction {
public:
    explicit Transaction(Database& database) : database_(database) { database_.Begin(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!done_) database_.Rollback();
    }
    void Commit() {
        database_.Commit();
        done_ = true;
    }

private:
    Database& database_;
    bool done_ = false;
};

}  // namespace casewright::store
