// The SQLite backend of the results store: one file, opened (and created when missing) with
// foreign keys on, write-ahead logging, and a busy timeout so that a second importer of the
// same file waits for the first instead of failing. Opened to read, the file is neither created
// nor written, and keeps its journal mode.
#pragma once

#include <memory>
#include <string>

#include "store/StoreDatabase.h"

namespace casewright::store {

// Errors: casewright::Error naming the file; to write, a file that cannot be written is one.
std::unique_ptr<Database> OpenSqliteStore(const std::string& path, StoreAccess access = StoreAccess::ReadWrite);

}  // namespace casewright::store
