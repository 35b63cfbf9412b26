// The results store on a PostgreSQL server: one libpq connection, statements with text-format
// parameters, columns mapped to SqlValue by their type.
#include "store/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/Error.h"

namespace casewright::store {

namespace {

constexpr const char* Scheme = "postgresql://";
constexpr const char* UriForms = "postgresql://[user@]host[:port]/database or postgresql:///database?host=/socket/dir";

// Type OIDs of the server's built-in types (pg_type.dat); fixed across versions.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr == text.data() + i + 3) {
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The URI with every password left out: the one of user:secret@ and any query parameter
// whose name holds "password" (password=, sslpassword=, also percent-encoded).
std::string WithoutPasswords(const std::string& uri) {
    const std::size_t start = std::strlen(Scheme);
    const std::size_t authorityEnd = std::min(uri.find_first_of("/?", start), uri.size());
    std::string authority = uri.substr(start, authorityEnd - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        if (const std::size_t colon = authority.find(':'); colon < at) authority.erase(colon, at - colon);
    }
    const std::size_t queryStart = uri.find('?', authorityEnd);
    std::string out = uri.substr(0, start) + authority + uri.substr(authorityEnd, queryStart - authorityEnd);
    if (queryStart == std::string::npos) return out;
    std::string kept;
    bool dropped = false;
    std::size_t from = queryStart + 1;
    while (from <= uri.size()) {
        const std::size_t end = std::min(uri.find('&', from), uri.size());
        const std::string parameter = uri.substr(from, end - from);
        if (PercentDecoded(parameter.substr(0, parameter.find('='))).find("password") != std::string::npos) {
            dropped = true;
        } else {
            kept += (kept.empty() ? "" : "&") + parameter;
        }
        from = end + 1;
    }
    if (!dropped) return out + uri.substr(queryStart);
    return kept.empty() ? out : out + "?" + kept;
}

// A message of libpq or the server as one line: its lines joined by "; " (a sentence wrapped
// onto a line after a tab by a blank), runs of blanks as one.
std::string OneLine(const char* message) {
    std::string out;
    bool lineBreak = false;
    for (const char* c = message ? message : ""; *c; ++c) {
        if (*c == '\n' && !(c[1] == '\t' && std::islower(static_cast<unsigned char>(c[2])))) {
            lineBreak = true;
        } else if (*c == ' ' || *c == '\t' || *c == '\n') {
            if (!out.empty() && out.back() != ' ' && !lineBreak) out += ' ';
        } else {
            if (lineBreak && !out.empty()) {
                if (out.back() == ' ') out.pop_back();
                out += "; ";
            }
            lineBreak = false;
            out += *c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionDeleter>;

std::string IntegerText(std::int64_t value) { return std::to_string(value); }

std::string RealText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

class PostgresDatabase final : public Database {
public:
    PostgresDatabase(Connection connection, std::string location)
        : connection_(std::move(connection)), location_(std::move(location)) {
        // NOTICEs (an IF NOT EXISTS that found the table) would go to standard error.
        Execute("SET client_min_messages = warning; SET client_encoding = 'UTF8'");
    }

    SqlDialect Dialect() const override { return SqlDialect::PostgreSQL; }

    std::vector<SqlRow> Query(const std::string& sql, const std::vector<SqlValue>& parameters) override {
        std::vector<std::string> texts(parameters.size());
        std::vector<const char*> values(parameters.size(), nullptr);
        std::vector<Oid> types(parameters.size(), 0);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const SqlValue& parameter = parameters[i];
            if (const auto* integer = std::get_if<std::int64_t>(&parameter)) {
                texts[i] = IntegerText(*integer);
                types[i] = Int8Oid;
            } else if (const auto* real = std::get_if<double>(&parameter)) {
                texts[i] = RealText(*real);
                types[i] = Float8Oid;
            } else if (const auto* text = std::get_if<std::string>(&parameter)) {
                texts[i] = *text;
            } else {
                continue;  // NULL: no value, type left to the server
            }
            values[i] = texts[i].c_str();
        }
        EnsureConnected();
        Result result(PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(parameters.size()),
                                   types.data(), values.data(), nullptr, nullptr, 0));
        Check(result.get());
        return Rows(result.get());
    }

    void Execute(const std::string& script) override {
        EnsureConnected();
        Result result(PQexec(connection_.get(), script.c_str()));
        Check(result.get());
    }

    void Begin() override { Execute("BEGIN"); }

    void Commit() override {
        EnsureConnected();
        Result result(PQexec(connection_.get(), "COMMIT"));
        Check(result.get());
        // COMMIT of a transaction that an earlier error aborted succeeds as a ROLLBACK.
        if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
            throw Error("PostgreSQL store \"" + location_ +
                        "\": the transaction was rolled back after an earlier error; nothing of it is stored.");
    }

    void Rollback() noexcept override {
        if (PQstatus(connection_.get()) != CONNECTION_OK) return;  // the server rolled it back
        if (PQtransactionStatus(connection_.get()) == PQTRANS_IDLE) return;  // none open (a failed COMMIT ended it)
        Result result(PQexec(connection_.get(), "ROLLBACK"));
    }

    std::string Location() const override { return location_; }

private:
    [[noreturn]] void ThrowLost(const std::string& why) const {
        throw Error("The connection to PostgreSQL store \"" + location_ + "\" was lost" +
                    (why.empty() ? std::string() : " (" + why + ")") +
                    "; nothing of its open transaction is stored.");
    }

    void EnsureConnected() const {
        if (PQstatus(connection_.get()) != CONNECTION_OK) ThrowLost("");
    }

    void Check(const PGresult* result) const {
        const ExecStatusType status = PQresultStatus(result);
        if (result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) return;
        if (PQstatus(connection_.get()) != CONNECTION_OK) ThrowLost(OneLine(PQerrorMessage(connection_.get())));
        if (!result) throw Error("PostgreSQL store \"" + location_ + "\": " + OneLine(PQerrorMessage(connection_.get())));
        std::string message = OneLine(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        if (message.empty()) message = OneLine(PQresultErrorMessage(result));
        if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) message += " (" + OneLine(detail) + ")";
        throw Error("PostgreSQL store \"" + location_ + "\": " + message);
    }

    std::vector<SqlRow> Rows(const PGresult* result) const {
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        std::vector<SqlRow> out(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow& row = out[static_cast<std::size_t>(r)];
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) row.push_back(Value(result, r, c));
        }
        return out;
    }

    SqlValue Value(const PGresult* result, int row, int column) const {
        if (PQgetisnull(result, row, column)) return std::monostate{};
        const char* text = PQgetvalue(result, row, column);
        const char* end = text + PQgetlength(result, row, column);
        switch (PQftype(result, column)) {
        case BoolOid:
            return std::int64_t{*text == 't' ? 1 : 0};
        case Int2Oid:
        case Int4Oid:
        case Int8Oid: {
            std::int64_t value = 0;
            if (std::from_chars(text, end, value).ptr != end) break;
            return value;
        }
        case Float4Oid:
        case Float8Oid:
        case NumericOid: {
            double value = 0;
            const auto [ptr, error] = std::from_chars(text, end, value);
            if (error == std::errc::result_out_of_range)
                return *text == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            if (ptr != end) break;
            return value;
        }
        default:
            return std::string(text, end);
        }
        throw Error("PostgreSQL store \"" + location_ + "\": column \"" + PQfname(result, column) +
                    "\" holds \"" + std::string(text, end) + "\", which is not a number.");
    }

    Connection connection_;
    std::string location_;
};

}  // namespace

bool IsPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgresql:", 0) == 0;
}

std::unique_ptr<Database> OpenPostgresStore(const std::string& uri) {
    if (uri.rfind(Scheme, 0) != 0)
        throw Error("\"" + uri + "\" is not the URI of a PostgreSQL store: write " + UriForms + ".");
    const std::string location = WithoutPasswords(uri);
    if (location != uri)
        throw Error("The URI of PostgreSQL store \"" + location +
                    "\" carries a password (left out here). Give it through PGPASSWORD, ~/.pgpass or "
                    "PGSERVICE instead, never on the command line.");

    // The URI as the dbname, expanded by libpq; the keywords before it are defaults it may override.
    const bool defaultTimeout = std::getenv("PGCONNECT_TIMEOUT") == nullptr;
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "casewright", uri.c_str(), nullptr};
    Connection connection(PQconnectdbParams(keywords + (defaultTimeout ? 0 : 1), values + (defaultTimeout ? 0 : 1), 1));
    if (!connection) throw Error("Out of memory");
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw Error("Cannot connect to PostgreSQL store \"" + location + "\": " + OneLine(PQerrorMessage(connection.get())));
    return std::make_unique<PostgresDatabase>(std::move(connection), location);
}

}  // namespace casewright::store
