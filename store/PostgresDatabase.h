// The PostgreSQL backend of the results store, over libpq.
#pragma once

#include <memory>
#include <string>

#include "store/StoreDatabase.h"

namespace casewright::store {

// True for the locations that name a server: "postgresql://..." and "postgresql:...".
bool IsPostgresLocation(const std::string& location);

// Connects to the server the URI names; credentials come only from libpq's own sources
// (PGPASSWORD, ~/.pgpass, PGSERVICE). Errors: casewright::Error without any credential.
//
// The URI forms: postgresql://[user@]host[:port]/database, postgresql:///database?host=/socket/dir
// (a Unix socket), and any of libpq's query parameters (port=, user=, service=, sslmode=, ...).
// A URI that carries a password (user:secret@, password=) is refused.
//
// The connection serves one thread at a time. Parameters go as text: integers typed bigint,
// reals double precision, texts and NULL untyped (the server takes the type the statement
// gives them). Columns come back by their type: smallint, integer, bigint and boolean (1 or 0,
// as SQLite's comparisons give) as integers; real, double precision and numeric as reals;
// everything else as text. A lost connection is not reopened: its open transaction is gone (the
// server rolls it back), and every later call says the connection was lost.
std::unique_ptr<Database> OpenPostgresStore(const std::string& uri);

}  // namespace casewright::store
