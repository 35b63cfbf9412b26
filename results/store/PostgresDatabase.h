// The PostgreSQL backend of the results store, over libpq.
#pragma once

#include <memory>
#include <string>

#include "results/store/StoreDatabase.h"

namespace casewright::store {

// True for the locations that name a server: "postgresql://..." and "postgresql:...".
bool IsPostgresLocation(const std::string& location);

// Connects to the server the URI names; credentials come only from libpq's own sources
// (PGPASSWORD, ~/.pgpass, PGSERVICE). Errors: casewright::Error without any credential.
std::unique_ptr<Database> OpenPostgresStore(const std::string& uri);

}  // namespace casewright::store
