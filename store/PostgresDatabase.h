// The PostgreSQL backend of the results store, over libpq.
#pragma once

#include <memory>
#include <string>

#include "store/StoreDatabase.h"

namespace casewright::store {

// True for the locations that name a server: a URI ("postgresql://...", "postgres://...", and
// the same without "//", which is refused as malformed rather than taken for a file's name),
// and a key/value conninfo of libpq's keywords ("host=db.lab dbname=casewright",
// "service=lab").
bool IsPostgresLocation(const std::string& location);

// Connects to the server the location names; credentials come only from libpq's own sources
// (PGPASSWORD, ~/.pgpass, PGSERVICE or a service= of ~/.pg_service.conf). Errors:
// casewright::Error without any password, whichever way it was spelt.
//
// The URI forms: postgresql://[user@]host[:port]/database, postgresql:///database?host=/socket/dir
// (a Unix socket), and any of libpq's query parameters (port=, user=, service=, sslmode=, ...);
// postgres:// is the same. A location that carries a password (user:secret@, a query parameter
// or a conninfo keyword whose name holds "password", in any case, also percent-encoded) is
// refused before anything connects. ReadOnly makes every transaction of the session read-only;
// ReadWrite refuses a server whose transactions are read-only.
//
// The connection serves one thread at a time. Parameters go as text: integers typed bigint,
// reals double precision, texts and NULL untyped (the server takes the type the statement
// gives them). Columns come back by their type: smallint, integer, bigint and boolean (1 or 0,
// as SQLite's comparisons give) as integers; real, double precision and numeric as reals;
// everything else as text. A lost connection is not reopened: its open transaction is gone (the
// server rolls it back), and every later call says the connection was lost.
std::unique_ptr<Database> OpenPostgresStore(const std::string& location, StoreAccess access = StoreAccess::ReadWrite);

}  // namespace casewright::store
