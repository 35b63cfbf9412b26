#include "store/PostgresDatabase.h"
#include "store/SqliteDatabase.h"
#include "store/StoreDatabase.h"

namespace casewright::store {

std::unique_ptr<Database> OpenStore(const std::string& location, StoreAccess access) {
    if (IsPostgresLocation(location)) return OpenPostgresStore(location, access);
    return OpenSqliteStore(location, access);
}

}  // namespace casewright::store
