// The schema's versions: a store made by version 1 is migrated when opened, keeps its rows and
// gains the Rank interval columns and each machine's best figures, gathered from its rows; a
// store newer than the program is refused by name.
#include "store/StoreSchema.h"

#include <filesystem>

#include "platform/Error.h"
#include "tests/support/ErrorOf.h"
#include "tests/store/StoreFixtures.h"

namespace casewright::store::testing {
namespace {

using casewright::testing::ErrorOf;

// The fixture holds only a place for a store and opens nothing, because both tests open the same
// location more than once and differ in what they do to it in between.
class StoreSchema : public ::testing::TestWithParam<StoreBackend> {
protected:
    TemporaryDirectory directory_;
    // Members are initialized in the order of their declaration, so directory_ must stay above
    // this line.
    std::string location_ = GetParam().NewStore(directory_);
};

TEST_P(StoreSchema, AVersionOneStoreIsMigratedOnOpen) {
    {
        auto old = OpenStore(location_);
        MigrateSchema(*old, 1);
        EXPECT_EQ(SchemaVersionOf(*old), 1);
        old->Query("INSERT INTO machines (tag) VALUES ('AMD_64')");
        old->Query("INSERT INTO runs (machine_id, kind, source_file, content_hash) "
                   "SELECT id, 'rank', 'f.json', 'h' FROM machines");
        old->Query("INSERT INTO results (run_id, candidate, workload, best_ns, score) SELECT id, 'c', 1, 2.5, 30 FROM runs");
        old->Query("INSERT INTO results (run_id, candidate, workload, best_ns, score) SELECT id, 'c', 1, 2.0, 40 FROM runs");
        EXPECT_THROW(old->Query("SELECT ci_low_ns FROM results"), Error) << "version 1 has no intervals";
    }
    auto database = OpenResultsStore(location_);
    EXPECT_EQ(SchemaVersionOf(*database), StoreSchemaVersion);
    database->Query("UPDATE results SET ci_low_ns = 2.0, ci_high_ns = 3.0");
    EXPECT_EQ(database->Query("SELECT candidate, best_ns, ci_low_ns, ci_high_ns FROM results ORDER BY best_ns"),
              (std::vector<SqlRow>{{std::string("c"), 2.0, 2.0, 3.0}, {std::string("c"), 2.5, 2.0, 3.0}}));
    EXPECT_EQ(database->Query("SELECT m.tag, f.workload, f.candidate, f.best_ns, f.score FROM machine_figures f "
                              "JOIN machines m ON m.id = f.machine_id"),
              (std::vector<SqlRow>{{std::string("AMD_64"), std::int64_t{1}, std::string("c"), 2.0, std::int64_t{30}}}))
        << "the machine's best figures are gathered from the rows it held";
    EXPECT_EQ(Count(*database, "store_version"), StoreSchemaVersion) << "one row per migration";
    OpenResultsStore(location_);
    EXPECT_EQ(Count(*database, "store_version"), StoreSchemaVersion) << "a current store is left as it is";
}

// A store of version 4 held the dates as the files gave them; opened, they are ISO 8601, so the
// latest run is the latest by date.
TEST_P(StoreSchema, StoredRunDatesBecomeIso8601) {
    {
        auto old = OpenStore(location_);
        MigrateSchema(*old, 4);
        old->Query("INSERT INTO machines (tag) VALUES ('AMD_64')");
        const std::vector<std::pair<std::string, std::string>> dates = {
            {"12/24/26 10:00:00", "2026-12-24T10:00:00"},
            {"2026-12-24T09:00:00+01:00", "2026-12-24T09:00:00+01:00"},
            {"12/23/26 08:00:00 PM", "2026-12-23T20:00:00"},
            {"not a date", "not a date"},
        };
        for (std::size_t i = 0; i < dates.size(); ++i)
            old->Query("INSERT INTO runs (machine_id, kind, run_date, source_file, content_hash) "
                       "SELECT id, 'benchmark', $1, 'f.txt', $2 FROM machines",
                       {dates[i].first, "h" + std::to_string(i)});
        old->Query("INSERT INTO runs (machine_id, kind, source_file, content_hash) SELECT id, 'rank', 'r.json', 'h9' FROM machines");
    }
    auto database = OpenResultsStore(location_);
    EXPECT_EQ(database->Query("SELECT run_date FROM runs ORDER BY id"),
              (std::vector<SqlRow>{{std::string("2026-12-24T10:00:00")}, {std::string("2026-12-24T09:00:00+01:00")},
                                   {std::string("2026-12-23T20:00:00")}, {std::string("not a date")}, {std::monostate{}}}));
}

// A store of version 6 (before length profiles) opened to be read is brought up to date first:
// it keeps its runs and gains the table profiles are stored in, which an import then fills.
TEST_P(StoreSchema, AStoreWithoutProfilesGainsTheirTableWhenOpened) {
    {
        auto old = OpenStore(location_);
        MigrateSchema(*old, 6);
        old->Query("INSERT INTO machines (tag) VALUES ('AMD_64')");
        old->Query("INSERT INTO runs (machine_id, kind, run_date, source_file, content_hash) "
                   "SELECT id, 'rank', '2026-12-24T10:00:00', 'r.json', 'h1' FROM machines");
        EXPECT_THROW(old->Query("SELECT string_length FROM profile_results"), Error) << "version 6 has no profiles";
    }
    auto reader = OpenResultsStoreToRead(location_);
    EXPECT_EQ(SchemaVersionOf(*reader), StoreSchemaVersion);
    EXPECT_EQ(Count(*reader, "runs"), 1);
    EXPECT_EQ(Count(*reader, "profile_results"), 0);
    reader.reset();
    auto database = OpenResultsStore(location_);
    database->Query("INSERT INTO profile_results (run_id, candidate, string_length, best_ns) "
                    "SELECT id, 'c', 4096, 90.5 FROM runs");
    EXPECT_EQ(database->Query("SELECT candidate, string_length, best_ns FROM profile_results"),
              (std::vector<SqlRow>{{std::string("c"), std::int64_t{4096}, 90.5}}));
}

// Opened to be read, a store that is not there is not made: no file, no tables on a server.
// One that is there is opened read-only, so nothing can be written through it.
TEST_P(StoreSchema, ReadingAStoreThatIsNotThereMakesNone) {
    const std::string message = ErrorOf([&] { OpenResultsStoreToRead(location_); });
    const bool file = GetParam().Name == "SQLite";
    EXPECT_EQ(message, "Cannot open the results store \"" + location_ + "\": " +
                           (file ? "there is no such file" : "it is not a results store (import files into it with --import first)"));
    if (file) {
        EXPECT_FALSE(std::filesystem::exists(location_));
    } else {
        EXPECT_EQ(OpenStore(location_)->Query("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = 'public'"),
                  (std::vector<SqlRow>{{std::int64_t{0}}}));
    }
    OpenResultsStore(location_);
    auto reader = OpenResultsStoreToRead(location_);
    EXPECT_EQ(Count(*reader, "machines"), 0);
    EXPECT_NE(ErrorOf([&] { reader->Query("INSERT INTO machines (tag) VALUES ('x')"); }), "(no error)");
    EXPECT_EQ(Count(*OpenResultsStore(location_), "machines"), 0);
    reader.reset();
    if (file) {
        // A reader leaves the file's journal mode as it is.
        OpenStore(location_)->Execute("PRAGMA journal_mode = DELETE");
        EXPECT_EQ(OpenResultsStoreToRead(location_)->Query("PRAGMA journal_mode"), (std::vector<SqlRow>{{std::string("delete")}}));
    }
}

TEST_P(StoreSchema, AStoreNewerThanTheProgramIsRefused) {
    {
        auto database = OpenResultsStore(location_);
        database->Query("INSERT INTO store_version (version) VALUES (99)");
    }
    try {
        OpenResultsStore(location_);
        FAIL() << "opened";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "The results store \"" + location_ +
                                                 "\" has schema version 99, newer than this program's " +
                                                 std::to_string(StoreSchemaVersion));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreSchema, ::testing::ValuesIn(StoreBackends()), BackendName);

}  // namespace
}  // namespace casewright::store::testing
