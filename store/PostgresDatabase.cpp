// The results store on a PostgreSQL server: one libpq connection, statements with text-format
// parameters, columns mapped to SqlValue by their type.
#include "store/PostgresDatabase.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Error.h"

namespace casewright::store {

namespace {

constexpr const char* UriForms = "postgresql://[user@]host[:port]/database or postgresql:///database?host=/socket/dir";
// The schemes libpq takes, each also seen without its "//" (a slip that still names a server).
constexpr const char* Schemes[] = {"postgresql://", "postgres://", "postgresql:", "postgres:"};
constexpr const char* Hidden = "(password left out)";

// Type OIDs of the server's built-in types (pg_type.dat); fixed across versions.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The length of the scheme `location` begins with; 0 for none.
std::size_t SchemeLength(const std::string& location) {
    for (const char* scheme : Schemes)
        if (StartsWith(location, scheme)) return std::strlen(scheme);
    return 0;
}

bool IsUri(const std::string& location) { return StartsWith(location, Schemes[0]) || StartsWith(location, Schemes[1]); }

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

bool NamesAPassword(const std::string& keyword) { return Lower(PercentDecoded(keyword)).find("password") != std::string::npos; }

// The spans of a key/value conninfo's "keyword = value" pairs whose keyword names a password
// (password, sslpassword), read as libpq reads them (a value quoted with ' and \ escapes, or up
// to a blank), and leniently: an unclosed quote runs to the end.
std::vector<std::pair<std::size_t, std::size_t>> PasswordPairs(const std::string& conninfo, std::vector<std::string>* values) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t i = 0;
    const auto blank = [&](std::size_t at) { return at < conninfo.size() && std::isspace(static_cast<unsigned char>(conninfo[at])); };
    while (i < conninfo.size()) {
        while (blank(i)) ++i;
        const std::size_t begin = i;
        while (i < conninfo.size() && conninfo[i] != '=' && !blank(i)) ++i;
        const std::string keyword = conninfo.substr(begin, i - begin);
        while (blank(i)) ++i;
        if (i >= conninfo.size() || conninfo[i] != '=') {
            if (i == begin) ++i;
            continue;
        }
        ++i;
        while (blank(i)) ++i;
        std::string value;
        if (i < conninfo.size() && conninfo[i] == '\'') {
            for (++i; i < conninfo.size() && conninfo[i] != '\''; ++i) {
                if (conninfo[i] == '\\' && i + 1 < conninfo.size()) ++i;
                value += conninfo[i];
            }
            if (i < conninfo.size()) ++i;
        } else {
            while (i < conninfo.size() && !blank(i)) value += conninfo[i++];
        }
        if (NamesAPassword(keyword)) {
            spans.emplace_back(begin, i);
            if (values && !value.empty()) values->push_back(value);
        }
    }
    return spans;
}

// Every password the location holds, in each spelling it might be shown in: in a URI the one of
// user:secret@ and of any query parameter whose name holds "password" (also percent-encoded,
// in any case), in a conninfo the value of any such keyword.
std::vector<std::string> PasswordsIn(const std::string& location) {
    std::vector<std::string> found;
    if (const std::size_t start = SchemeLength(location)) {
        const std::size_t authorityEnd = std::min(location.find_first_of("/?", start), location.size());
        const std::string authority = location.substr(start, authorityEnd - start);
        if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
            if (const std::size_t colon = authority.find(':'); colon < at && colon + 1 < at) found.push_back(authority.substr(colon + 1, at - colon - 1));
        }
        const std::size_t query = location.find('?', authorityEnd);
        for (std::size_t from = query == std::string::npos ? location.size() + 1 : query + 1; from <= location.size();) {
            const std::size_t end = std::min(location.find('&', from), location.size());
            const std::string parameter = location.substr(from, end - from);
            const std::size_t equals = parameter.find('=');
            if (equals != std::string::npos && equals + 1 < parameter.size() && NamesAPassword(parameter.substr(0, equals)))
                found.push_back(parameter.substr(equals + 1));
            from = end + 1;
        }
    } else {
        PasswordPairs(location, &found);
    }
    const std::size_t given = found.size();
    for (std::size_t i = 0; i < given; ++i)
        if (const std::string decoded = PercentDecoded(found[i]); decoded != found[i]) found.push_back(decoded);
    // Longest first, so that a password holding another is left out whole.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return found;
}

// `text` with every one of `passwords` left out.
std::string Masked(std::string text, const std::vector<std::string>& passwords) {
    for (const std::string& password : passwords) {
        for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + std::strlen(Hidden)))
            text.replace(at, password.size(), Hidden);
    }
    return text;
}

// The location with every password left out: of a URI the one of user:secret@ and every query
// parameter whose name holds "password"; of a conninfo every such keyword with its value.
std::string WithoutPasswords(const std::string& location) {
    const std::size_t start = SchemeLength(location);
    if (start == 0) {
        std::string out = location;
        const auto spans = PasswordPairs(location, nullptr);
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            std::size_t from = span->first, to = span->second;
            while (to < out.size() && std::isspace(static_cast<unsigned char>(out[to]))) ++to;
            if (to == out.size()) while (from > 0 && std::isspace(static_cast<unsigned char>(out[from - 1]))) --from;
            out.erase(from, to - from);
        }
        return out;
    }
    const std::size_t authorityEnd = std::min(location.find_first_of("/?", start), location.size());
    std::string authority = location.substr(start, authorityEnd - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        if (const std::size_t colon = authority.find(':'); colon < at) authority.erase(colon, at - colon);
    }
    const std::size_t queryStart = location.find('?', authorityEnd);
    std::string out = location.substr(0, start) + authority + location.substr(authorityEnd, queryStart - authorityEnd);
    if (queryStart == std::string::npos) return out;
    std::string kept;
    bool dropped = false;
    std::size_t from = queryStart + 1;
    while (from <= location.size()) {
        const std::size_t end = std::min(location.find('&', from), location.size());
        const std::string parameter = location.substr(from, end - from);
        if (NamesAPassword(parameter.substr(0, parameter.find('=')))) {
            dropped = true;
        } else {
            kept += (kept.empty() ? "" : "&") + parameter;
        }
        from = end + 1;
    }
    if (!dropped) return out + location.substr(queryStart);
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

// The highest $n of a statement: the number of parameters it takes. The server would take
// surplus parameters given with a type as unused ones.
std::size_t ParameterCount(const std::string& sql) {
    std::size_t highest = 0;
    for (const SqlParameter& parameter : ParametersOf(sql)) highest = std::max(highest, parameter.Number);
    return highest;
}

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
        if (const std::size_t used = ParameterCount(sql); used != parameters.size())
            throw Error("PostgreSQL store \"" + location_ + "\": the statement takes " + std::to_string(used) +
                        " parameters, " + std::to_string(parameters.size()) + " were given");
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
    if (SchemeLength(location)) return true;
    // A key/value conninfo: "keyword=value ..." with keywords libpq knows.
    if (location.find('=') == std::string::npos) return false;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(location.c_str(), &error);
    PQfreemem(error);
    if (options) {
        PQconninfoFree(options);
        return true;
    }
    // One that names a password, though libpq does not take it whole, is refused as a server's
    // address rather than made a file named with the password.
    return !PasswordPairs(location, nullptr).empty();
}

std::unique_ptr<Database> OpenPostgresStore(const std::string& location, StoreAccess access) {
    const std::vector<std::string> passwords = PasswordsIn(location);
    const std::string shown = Masked(WithoutPasswords(location), passwords);
    if (SchemeLength(location) && !IsUri(location))
        throw Error("\"" + shown + "\" is not the URI of a PostgreSQL store: write " + UriForms + ".");
    if (!passwords.empty() || shown != location)
        throw Error("The " + std::string(IsUri(location) ? "URI" : "address") + " of PostgreSQL store \"" + shown +
                    "\" carries a password (left out here). Give it through PGPASSWORD, ~/.pgpass or "
                    "PGSERVICE instead, never on the command line.");

    // The location as the dbname, expanded by libpq; the keywords before it are defaults it may override.
    const bool defaultTimeout = std::getenv("PGCONNECT_TIMEOUT") == nullptr;
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "casewright", location.c_str(), nullptr};
    Connection connection(PQconnectdbParams(keywords + (defaultTimeout ? 0 : 1), values + (defaultTimeout ? 0 : 1), 1));
    if (!connection) throw Error("Out of memory");
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw Error("Cannot connect to PostgreSQL store \"" + shown +
                    "\": " + Masked(OneLine(PQerrorMessage(connection.get())), passwords));
    auto database = std::make_unique<PostgresDatabase>(std::move(connection), shown);
    if (access == StoreAccess::ReadOnly) {
        database->Execute("SET default_transaction_read_only = on");
    } else if (database->Query("SHOW transaction_read_only", {}) == std::vector<SqlRow>{{std::string("on")}}) {
        throw Error("The results store \"" + shown + "\" is read-only: nothing can be stored in it");
    }
    return database;
}

}  // namespace casewright::store
