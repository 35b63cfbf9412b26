#include "store/StoreSchema.h"

#include <filesystem>
#include <string>

#include "platform/Error.h"
#include "store/PostgresDatabase.h"
#include "store/RunDate.h"

namespace casewright::store {

namespace {

// The one column that differs between the dialects: a generated key.
std::string KeyColumn(SqlDialect dialect) { return std::string("id ") + AutoKeyType(dialect); }

std::string Migration(SqlDialect dialect, int version) {
    const std::string key = KeyColumn(dialect);
    switch (version) {
        case 1:
            return "CREATE TABLE machines (" + key +
                   ", tag TEXT NOT NULL UNIQUE, processor TEXT, logical_cpus BIGINT,"
                   " clock_mhz DOUBLE PRECISION);"
                   "CREATE TABLE runs (" + key +
                   ", machine_id BIGINT NOT NULL REFERENCES machines(id), kind TEXT NOT NULL,"
                   " run_date TEXT, program_version TEXT, memory_manager TEXT, context_json TEXT,"
                   " warnings_json TEXT, drift_pct_bench1 DOUBLE PRECISION, drift_pct_bench2 DOUBLE PRECISION,"
                   " source_file TEXT NOT NULL, content_hash TEXT NOT NULL UNIQUE);"
                   "CREATE INDEX runs_machine ON runs(machine_id);"
                   "CREATE TABLE results (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
                   " candidate TEXT NOT NULL, digit TEXT, workload BIGINT NOT NULL, score BIGINT,"
                   " best_ns DOUBLE PRECISION, median_ns DOUBLE PRECISION, err_pct DOUBLE PRECISION,"
                   " net_ns DOUBLE PRECISION, times_json TEXT);"
                   "CREATE INDEX results_run ON results(run_id);"
                   "CREATE TABLE verdicts (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
                   " candidate TEXT NOT NULL, digit TEXT, passed BIGINT NOT NULL, message TEXT);";
        case 2:
            // The alignment query compares the copies by their Rank intervals; the failures
            // query looks verdicts up by run.
            return "ALTER TABLE results ADD COLUMN ci_low_ns DOUBLE PRECISION;"
                   "ALTER TABLE results ADD COLUMN ci_high_ns DOUBLE PRECISION;"
                   "CREATE INDEX verdicts_run ON verdicts(run_id);";
        case 3:
            // Each machine's best figures, kept up to date by the import, so that --best and the
            // matrix read one row per machine, workload and candidate instead of every result.
            return "CREATE TABLE machine_figures (machine_id BIGINT NOT NULL REFERENCES machines(id),"
                   " workload BIGINT NOT NULL, candidate TEXT NOT NULL, best_ns DOUBLE PRECISION, score BIGINT,"
                   " PRIMARY KEY (machine_id, workload, candidate));"
                   "INSERT INTO machine_figures (machine_id, workload, candidate, best_ns, score)"
                   " SELECT r.machine_id, x.workload, x.candidate, MIN(x.best_ns), MIN(x.score)"
                   " FROM results x JOIN runs r ON r.id = x.run_id"
                   " GROUP BY r.machine_id, x.workload, x.candidate;";
        case 4:
            // A short or stopped Rank is stored marked as such, and its figures are kept apart
            // so that the questions prefer a Rank that resolved its members.
            return "ALTER TABLE runs ADD COLUMN rank_end TEXT;"
                   "ALTER TABLE runs ADD COLUMN rank_resolved BIGINT;"
                   "ALTER TABLE machine_figures ADD COLUMN short_best_ns DOUBLE PRECISION;";
        case 5:
            // A run's content key names its machine too ("block:<sha>@<tag>"), so the same content
            // under two machines' tags is two machines' runs; the machines an import of content
            // stored under another tag left without runs go.
            return "UPDATE runs SET content_hash = content_hash || '@' ||"
                   " (SELECT m.tag FROM machines m WHERE m.id = runs.machine_id);"
                   "DELETE FROM machine_figures WHERE machine_id NOT IN (SELECT machine_id FROM runs);"
                   "DELETE FROM machines WHERE id NOT IN (SELECT machine_id FROM runs);";
        case 6:
            // The run dates in ISO 8601 (NormaliseRunDates): no change of the tables.
            return "";
        case 7:
            // Length profiles: per run, member and string length the time per call (the median
            // over blocks of rounds) with its interval, which --best --length reads by length.
            return "CREATE TABLE IF NOT EXISTS profile_results (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
                   " candidate TEXT NOT NULL, digit TEXT, string_length BIGINT NOT NULL, best_ns DOUBLE PRECISION,"
                   " median_ns DOUBLE PRECISION, err_pct DOUBLE PRECISION, net_ns DOUBLE PRECISION,"
                   " ci_low_ns DOUBLE PRECISION, ci_high_ns DOUBLE PRECISION, rank_group BIGINT, rank_place BIGINT,"
                   " times_json TEXT);"
                   "CREATE INDEX IF NOT EXISTS profile_results_run ON profile_results(run_id);"
                   "CREATE INDEX IF NOT EXISTS profile_results_length ON profile_results(string_length);";
    }
    throw Error("no migration to schema version " + std::to_string(version));
}

// Run dates were stored as the file gave them, a result file's as "10/15/26 07:42:10"; they
// become ISO 8601 as the import now stores them, so that they order by date.
void NormaliseRunDates(Database& database) {
    for (const SqlRow& row : database.Query("SELECT id, run_date FROM runs WHERE run_date IS NOT NULL")) {
        const auto* date = std::get_if<std::string>(&row[1]);
        if (!date) continue;
        if (const std::string normalised = NormalisedRunDate(*date); normalised != *date)
            database.Query("UPDATE runs SET run_date = $1 WHERE id = $2", {normalised, row[0]});
    }
}

// The steps of a migration that change rows rather than tables.
void MigrateRows(Database& database, int version) {
    if (version == 6) NormaliseRunDates(database);
}

int VersionInTransaction(Database& database) {
    const std::vector<SqlRow> rows = database.Query("SELECT MAX(version) FROM store_version");
    if (rows.empty()) return 0;
    const auto* version = std::get_if<std::int64_t>(&rows[0][0]);
    return version ? static_cast<int>(*version) : 0;
}

void PrepareVersionTable(Database& database) {
    // Two programs opening a new server store at once would both create the tables.
    if (database.Dialect() == SqlDialect::PostgreSQL) database.Query("SELECT pg_advisory_xact_lock(2020)");
    database.Execute("CREATE TABLE IF NOT EXISTS store_version (version BIGINT NOT NULL)");
}

[[noreturn]] void NewerThanTheProgram(Database& database, int version) {
    throw Error("The results store \"" + database.Location() + "\" has schema version " + std::to_string(version) +
                ", newer than this program's " + std::to_string(StoreSchemaVersion));
}

}  // namespace

int SchemaVersionOf(Database& database) {
    // Read without writing anything, so that a read-only store answers too.
    const char* present = database.Dialect() == SqlDialect::SQLite
                              ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'store_version'"
                              : "SELECT CASE WHEN to_regclass('store_version') IS NULL THEN 0 ELSE 1 END";
    if (database.Query(present) != std::vector<SqlRow>{{std::int64_t{1}}}) return 0;
    return VersionInTransaction(database);
}

void MigrateSchema(Database& database, int version) {
    for (;;) {
        Transaction transaction(database);
        PrepareVersionTable(database);
        const int current = VersionInTransaction(database);
        if (current > StoreSchemaVersion) NewerThanTheProgram(database, current);
        if (current >= version) {
            transaction.Commit();
            return;
        }
        if (const std::string tables = Migration(database.Dialect(), current + 1); !tables.empty()) database.Execute(tables);
        MigrateRows(database, current + 1);
        database.Query("INSERT INTO store_version (version) VALUES ($1)", {std::int64_t{current + 1}});
        transaction.Commit();
    }
}

std::unique_ptr<Database> OpenResultsStore(const std::string& location) {
    std::unique_ptr<Database> database = OpenStore(location);
    MigrateSchema(*database);
    return database;
}

std::unique_ptr<Database> OpenResultsStoreToRead(const std::string& location) {
    if (!IsPostgresLocation(location)) {
        std::error_code unknown;
        if (!std::filesystem::is_regular_file(location, unknown))
            throw Error("Cannot open the results store \"" + location + "\": " +
                        (std::filesystem::exists(location, unknown) ? "it is not a file" : "there is no such file"));
    }
    std::unique_ptr<Database> database = OpenStore(location, StoreAccess::ReadOnly);
    const int version = SchemaVersionOf(*database);
    if (version == 0)
        throw Error("Cannot open the results store \"" + database->Location() +
                    "\": it is not a results store (import files into it with --import first)");
    if (version == StoreSchemaVersion) return database;
    if (version > StoreSchemaVersion) NewerThanTheProgram(*database, version);
    // An older store is brought up to date first, which writes.
    const std::string shown = database->Location();
    database.reset();
    try {
        return OpenResultsStore(location);
    } catch (const std::exception& error) {
        throw Error("The results store \"" + shown + "\" has schema version " + std::to_string(version) +
                    ", older than this program's " +
                    std::to_string(StoreSchemaVersion) + ", and cannot be brought up to date: " + ErrorMessage(error));
    }
}

}  // namespace casewright::store
