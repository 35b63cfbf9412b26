// The store's tables and their versions. A store records its schema version in store_version;
// opening a store applies the migrations it lacks, in order, each in its own transaction, so an
// older store keeps its contents and gains what later versions added.
//
// machines: tag (from the result file's name), processor text, logical CPUs, clock in MHz.
// runs: one per result-file block or JSON file; kind ("validation", "benchmark",
//   "benchmark json", "rank", "profile"), date (ISO 8601, see below), program version, memory manager, the
//   context and warnings as JSON text where the file has them, the drift of each workload, the
//   file it came from, and its content key (unique: the same content of one machine is stored
//   once; since version 5 the key names the machine, "block:<sha>@<tag>", before it was the
//   content's SHA-256 alone).
// results: per run, candidate and workload (1, 2) its score, best and median ns per call, err%,
//   net ns, the repetition or round times as a JSON list; since version 2 the 95 % interval of
//   a Rank's median.
// verdicts: per run and candidate whether it passed, and the message of a failure.
// machine_figures (since version 3): per machine, workload and candidate the lowest best ns per
//   call and the lowest score over all its runs, which the import keeps up to date; since
//   version 4 the best ns per call of Ranks that did not resolve their members apart
//   (short_best_ns), which count only where nothing else gives a figure.
// runs, since version 4: a Rank's end (rank_end: resolved, budget, stopped, worker_failed) and
//   whether it resolved its members (rank_resolved 1: it had the blocks its members need and
//   ended resolved or at its budget; 0: a short, stopped or failed Rank; NULL: no Rank, or one
//   stored before version 4, which counts as resolved).
// runs, since version 6: the date in ISO 8601 (store/RunDate.h), those stored before converted.
// profile_results (since version 7): per run of kind "profile", member and string length its
//   time per call (best_ns: the median over blocks of rounds), median of the rounds, err%, net
//   ns, 95 % interval, tie group and place at that length, the round times as a JSON list. A
//   profile's rounds and end are its run's rank_end and rank_resolved, as a Rank's.
#pragma once

#include "store/StoreDatabase.h"

namespace casewright::store {

inline constexpr int StoreSchemaVersion = 7;

// The version the store holds; 0 for a store without the schema. Writes nothing.
int SchemaVersionOf(Database& database);

// Brings the store to `version` (at most StoreSchemaVersion) by the migrations it lacks. A store
// newer than this program raises an Error naming it.
void MigrateSchema(Database& database, int version = StoreSchemaVersion);

// Opens the store at `location` to write and brings its schema up to date; a missing SQLite
// file is created.
std::unique_ptr<Database> OpenResultsStore(const std::string& location);

// Opens an existing store at `location` to read it: a missing SQLite file is not created (an
// Error says there is no such file), a database without the store's tables is not given them
// (an Error says it is not a results store), a store of the current schema is opened read-only
// (a read-only file or server answers). An older store is brought up to date first, which
// needs it writable.
std::unique_ptr<Database> OpenResultsStoreToRead(const std::string& location);

}  // namespace casewright::store
