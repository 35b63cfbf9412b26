// Placeholder until the libpq backend lands: the server locations are recognised and refused.
#include "results/store/PostgresDatabase.h"

#include "platform/Error.h"

namespace casewright::store {

// The shorter prefix also claims a URI with missing slashes, such as "postgresql:/runs".
// OpenPostgresStore then refuses it with the accepted forms, where OpenStore would otherwise open
// it as an SQLite location.
bool IsPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgresql:", 0) == 0;
}

std::unique_ptr<Database> OpenPostgresStore(const std::string& uri) {
    (void)uri;
    throw Error("PostgreSQL stores are not supported yet");
}

}  // namespace casewright::store
