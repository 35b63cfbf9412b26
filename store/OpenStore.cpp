#include "store/PostgresDatabase.h"
#include "store/SqliteDatabase.h"
#include "store/StoreDatabase.h"

namespace casewright::store {

std::unique_ptr<Database> OpenStore(const std::string& location) {
    if (IsPostgresLocation(location)) return OpenPostgresStore(location);
    return OpenSqliteStore(location);
}

}  // namespace casewright::store
