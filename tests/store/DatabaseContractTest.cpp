// What every backend of the store promises through Database, run against each of them: the
// values of every type, RETURNING, ON CONFLICT DO NOTHING, transactions, the store's own error
// messages, and two connections inserting one key at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <latch>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "platform/Error.h"
#include "store/PostgresDatabase.h"
#include "store/StoreDatabase.h"
#include "support/ErrorOf.h"
#include "support/PostgresServer.h"
#include "support/TemporaryFiles.h"

namespace casewright::store {
namespace {

using casewright::testing::ErrorOf;
using casewright::testing::TemporaryDirectory;
using casewright::testing::TestPostgresServer;

// The tests reach a backend only through these two functions, so another backend joins the whole
// contract with one more entry in the list at the end.
struct Backend {
    std::string Name;
    // The location of a new empty store; `directory` is the test's own.
    std::function<std::string(const TemporaryDirectory& directory)> NewStore;
    // May be called again with the same location for a second connection to the same store, as the
    // test with two threads does.
    std::function<std::unique_ptr<Database>(const std::string& location)> Open;
};

// GoogleTest puts this into the test's name, so it must be unique and made of letters, digits and
// underscores.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) { return info.param.Name; }
// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it the
// description would be the bytes of the struct.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.Name; }

std::string Lower(std::string text) {
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // plain char can hold for bytes beyond ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A table name cannot be a statement parameter, so it is joined into the text; pass only names
// written in the tests. std::get throws if the backend returns the count as anything but a 64-bit
// integer.
std::int64_t Count(Database& database, const std::string& table) {
    return std::get<std::int64_t>(database.Query("SELECT count(*) FROM " + table).at(0).at(0));
}

// Each test gets a fixture and a store of its own, so tests can use any table names and need not
// drop them.
class DatabaseContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        location_ = GetParam().NewStore(directory_);
        database_ = GetParam().Open(location_);
    }

    // A key column that numbers the rows by itself, in the backend's words (as the schema has it).
    std::string AutoKey() const { return AutoKeyType(database_->Dialect()); }

    // Members are destroyed in reverse order, so with the directory declared first the connection
    // closes before the directory object goes.
    TemporaryDirectory directory_;
    std::string location_;
    std::unique_ptr<Database> database_;
};

TEST_P(DatabaseContract, ValuesOfEveryTypeAndNullComeBackAsTheyWent) {
    database_->Execute("CREATE TABLE v (id " + AutoKey() + ", i BIGINT, r DOUBLE PRECISION, t TEXT);"
                       "CREATE INDEX v_t ON v (t)");
    // Picked for what a conversion through text or a narrower type would damage: both ends of the
    // 64-bit range, 0.1, the smallest positive double, infinity, quotes, placeholders inside text,
    // UTF-8, a line break and outer blanks. std::monostate is NULL, which must stay distinct from
    // the empty string in the first row.
    const std::vector<SqlRow> cases = {
        {std::int64_t{0}, 0.0, std::string()},
        {std::numeric_limits<std::int64_t>::max(), 0.1, std::string("it's \"quoted\"; -- not SQL")},
        {std::numeric_limits<std::int64_t>::min(), -2.5e300, std::string("Prozessor \xC3\xBC \xE2\x9C\x93\nline 2")},
        {std::int64_t{-1}, 4.9e-324, std::string("$1 ? %s")},
        {std::int64_t{42}, std::numeric_limits<double>::infinity(), std::string(" padded ")},
        {std::monostate{}, std::monostate{}, std::monostate{}},
    };
    for (const SqlRow& row : cases) database_->Query("INSERT INTO v (i, r, t) VALUES ($1, $2, $3)", row);

    // Ordering by the automatic key gives the rows in the order they were inserted, which the
    // comparison with `cases` relies on. The comparison is exact and covers the type too: an
    // integer 0 is not equal to 0.0. NaN could not be among the cases, since it never equals
    // itself.
    const std::vector<SqlRow> stored = database_->Query("SELECT i, r, t FROM v ORDER BY id");
    EXPECT_EQ(stored, cases);
    // Straight back from the parameters too, and NULL matched by IS NULL.
    EXPECT_EQ(database_->Query("SELECT $1, $2, $3", cases[1]), std::vector<SqlRow>{cases[1]});
    // Only the last row counts; an empty string stored as NULL would still not match, as its
    // integer is 0, so the comparison above is what catches that.
    EXPECT_EQ(database_->Query("SELECT count(*) FROM v WHERE t IS NULL AND i IS NULL").at(0).at(0),
              SqlValue{std::int64_t{1}});
}

TEST_P(DatabaseContract, ReturningGivesTheRowsKeys) {
    database_->Execute("CREATE TABLE machine (id " + AutoKey() + ", tag TEXT NOT NULL)");
    const auto first = database_->Query("INSERT INTO machine (tag) VALUES ($1) RETURNING id, tag", {std::string("a")});
    const auto second = database_->Query("INSERT INTO machine (tag) VALUES ($1) RETURNING id, tag", {std::string("b")});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0][1], SqlValue{std::string("a")});
    const auto a = std::get<std::int64_t>(first[0][0]);
    const auto b = std::get<std::int64_t>(second[0][0]);
    // Only distinct keys are required, not consecutive ones.
    EXPECT_NE(a, b);
    EXPECT_EQ(database_->Query("SELECT tag FROM machine WHERE id = $1", {b}), (std::vector<SqlRow>{{std::string("b")}}));
}

TEST_P(DatabaseContract, OnConflictDoNothingKeepsTheFirstRow) {
    database_->Execute("CREATE TABLE block (id " + AutoKey() + ", digest TEXT NOT NULL UNIQUE, note TEXT)");
    // RETURNING yields a row only for a row really inserted, so the size of the result tells a new
    // digest (1) from a known one (0) without a second query.
    const std::string insert = "INSERT INTO block (digest, note) VALUES ($1, $2) ON CONFLICT DO NOTHING RETURNING id";
    EXPECT_EQ(database_->Query(insert, {std::string("d1"), std::string("first")}).size(), 1u);
    EXPECT_TRUE(database_->Query(insert, {std::string("d1"), std::string("second")}).empty());
    EXPECT_EQ(database_->Query("SELECT note FROM block"), (std::vector<SqlRow>{{std::string("first")}}));
}

// Three ways out of a transaction: leaving the scope without Commit, leaving it by an exception,
// and committing. The first two must leave the table empty, so only 3 and 4 are there at the end.
TEST_P(DatabaseContract, TransactionStoresOnlyWhatItCommits) {
    database_->Execute("CREATE TABLE run (n BIGINT)");
    {
        Transaction left(*database_);
        database_->Query("INSERT INTO run (n) VALUES (1)");
    }
    EXPECT_EQ(Count(*database_, "run"), 0);
    // The exception destroys `failing` on its way out, which rolls back. The caller must still get
    // the original message and not one from the rollback.
    EXPECT_EQ(ErrorOf([&] {
                  Transaction failing(*database_);
                  database_->Query("INSERT INTO run (n) VALUES (2)");
                  throw Error("a damaged block");
              }),
              "a damaged block");
    EXPECT_EQ(Count(*database_, "run"), 0);
    {
        Transaction kept(*database_);
        database_->Query("INSERT INTO run (n) VALUES (3)");
        database_->Query("INSERT INTO run (n) VALUES (4)");
        kept.Commit();
    }
    EXPECT_EQ(database_->Query("SELECT n FROM run ORDER BY n"), (std::vector<SqlRow>{{std::int64_t{3}}, {std::int64_t{4}}}));
}

TEST_P(DatabaseContract, AnSqlErrorCarriesTheStoresMessageAndLocation) {
    database_->Execute("CREATE TABLE tag (name TEXT UNIQUE); INSERT INTO tag (name) VALUES ('x')");
    struct Case {
        std::string Sql;
        std::string Said;  // in the store's own words, lower case
    };
    // Each fragment occurs in the messages of both backends once the case is levelled, since
    // SQLite writes UNIQUE in capitals and PostgreSQL does not.
    const std::vector<Case> cases = {
        {"SELECT * FROM no_such_table", "no_such_table"},
        {"SELEC 1", "syntax error"},
        {"INSERT INTO tag (name) VALUES ('x')", "unique"},
    };
    for (const Case& c : cases) {
        const std::string message = ErrorOf([&] { database_->Query(c.Sql); });
        EXPECT_NE(Lower(message).find(c.Said), std::string::npos) << c.Sql << ": " << message;
        EXPECT_NE(message.find(database_->Location()), std::string::npos) << message;
    }
    // Execute takes several statements at once; an error in a later one must be reported although
    // the first is valid. Whether the table `ok` remains is left open here.
    EXPECT_NE(ErrorOf([&] { database_->Execute("CREATE TABLE ok (n BIGINT); SELEC 1"); }), "(no error)");
    // The connection serves on after its errors.
    EXPECT_EQ(Count(*database_, "tag"), 1);
}

// A statement given fewer or more parameters than it numbers is refused, and nothing of it runs.
TEST_P(DatabaseContract, TheWrongNumberOfParametersIsAnError) {
    database_->Execute("CREATE TABLE pair (a BIGINT, b BIGINT)");
    const std::string insert = "INSERT INTO pair (a, b) VALUES ($1, $2)";
    // No parameter at all, one too few and one too many, for a statement that numbers two.
    const std::vector<std::vector<SqlValue>> wrong = {
        {}, {std::int64_t{1}}, {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}};
    for (const auto& parameters : wrong) {
        const std::string message = ErrorOf([&] { database_->Query(insert, parameters); });
        EXPECT_NE(message, "(no error)") << parameters.size() << " parameters";
        EXPECT_NE(message.find(database_->Location()), std::string::npos) << message;
    }
    // A statement without placeholders must refuse a parameter as well.
    EXPECT_NE(ErrorOf([&] { database_->Query("SELECT 1", {std::string("surplus")}); }), "(no error)");
    EXPECT_EQ(Count(*database_, "pair"), 0);
    // The right number still works on the same connection after the refusals.
    database_->Query(insert, {std::int64_t{1}, std::int64_t{2}});
    EXPECT_EQ(database_->Query("SELECT a, b FROM pair"), (std::vector<SqlRow>{{std::int64_t{1}, std::int64_t{2}}}));
}

// Two threads, each with its own connection, insert the same 200 digests. Whichever comes second
// for a key must get an empty result and no error, so every key is counted by exactly one of them.
TEST_P(DatabaseContract, TwoConnectionsInsertingTheSameKeysStoreEachOnce) {
    database_->Execute("CREATE TABLE file (id " + AutoKey() + ", digest TEXT NOT NULL UNIQUE)");
    constexpr int Keys = 200;
    std::unique_ptr<Database> other = GetParam().Open(location_);
    // Holds both threads until the other is ready, so that their transactions are likely to
    // overlap.
    std::latch start(2);
    // Each thread writes only the element of its own index and the test reads them after the
    // joins, so no lock is needed.
    int added[2] = {0, 0};
    std::string failure[2];
    const auto import = [&](Database& database, int which) {
        // An exception leaving a thread's function would end the whole program, so the message is
        // kept and checked on the main thread.
        try {
            start.arrive_and_wait();
            Transaction transaction(database);
            // Both go through the keys in the same order. In opposite orders each could hold a key
            // the other waits for, and PostgreSQL would break the deadlock with an error.
            for (int key = 0; key < Keys; ++key)
                added[which] += static_cast<int>(
                    database.Query("INSERT INTO file (digest) VALUES ($1) ON CONFLICT DO NOTHING RETURNING id",
                                   {"digest-" + std::to_string(key)})
                        .size());
            transaction.Commit();
        } catch (const Error& error) {
            failure[which] = error.what();
        }
    };
    // std::thread copies its arguments, so the connections are passed by std::ref.
    std::thread first(import, std::ref(*database_), 0);
    std::thread second(import, std::ref(*other), 1);
    first.join();
    second.join();
    EXPECT_EQ(failure[0], "");
    EXPECT_EQ(failure[1], "");
    // Any split is right, 200 and 0 as well as 120 and 80; only the sum is fixed.
    EXPECT_EQ(added[0] + added[1], Keys);
    EXPECT_EQ(Count(*database_, "file"), Keys);
    EXPECT_EQ(database_->Query("SELECT count(DISTINCT digest) FROM file"), (std::vector<SqlRow>{{std::int64_t{Keys}}}));
}

// Runs every test above once for each backend. SQLite gets a file in the test's directory, while
// PostgreSQL ignores the directory and gets a new database on the test server.
INSTANTIATE_TEST_SUITE_P(
    Backends, DatabaseContract,
    ::testing::Values(
        Backend{"SQLite", [](const TemporaryDirectory& d) { return d.File("store.sqlite"); },
                [](const std::string& location) { return OpenStore(location); }},
        Backend{"PostgreSQL", [](const TemporaryDirectory&) { return TestPostgresServer().NewDatabase(); },
                [](const std::string& location) { return OpenPostgresStore(location); }}),
    BackendName);

}  // namespace
}  // namespace casewright::store
