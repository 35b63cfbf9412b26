/*
 * Chooses the store backend from the location text, and finds the $n placeholders of a statement
 * in such a way that quoted text and line comments yield none.
 */
#include "store/PostgresDatabase.h"
#include "store/SqliteDatabase.h"
#include "store/StoreDatabase.h"

#include <algorithm>
#include <cctype>

namespace casewright::store {

std::vector<SqlParameter> ParametersOf(const std::string& sql) {
    std::vector<SqlParameter> parameters;
    const auto digit = [&](std::size_t i) { return i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i])); };
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            // A doubled quote inside a literal closes it and at once reopens it, so 'it''s $1'
            // yields no parameter.
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = std::min(sql.find('\n', i), sql.size());
        } else if (c == '$' && digit(i + 1)) {
            // The position is that of the '$', taken before the digits advance i: "a = $12" gives
            // {4, 12}.
            SqlParameter parameter{i, 0};
            while (digit(i + 1)) parameter.Number = parameter.Number * 10 + static_cast<std::size_t>(sql[++i] - '0');
            parameters.push_back(parameter);
        }
    }
    return parameters;
}

std::unique_ptr<Database> OpenStore(const std::string& location, StoreAccess access) {
    if (IsPostgresLocation(location)) return OpenPostgresStore(location, access);
    return OpenSqliteStore(location, access);
}

}  // namespace casewright::store
