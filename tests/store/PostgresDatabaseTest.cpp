// The PostgreSQL backend's own behaviour: credentials only from libpq's sources and never in a
// message, a server that is not there, and a connection lost in the middle of a transaction.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/PostgresDatabase.h"
#include "store/StoreImport.h"
#include "store/StoreSchema.h"
#include "support/ErrorOf.h"
#include "support/PostgresServer.h"
#include "support/TemporaryFiles.h"
#include "support/TextSearch.h"

namespace casewright::store {
namespace {

using casewright::testing::ErrorOf;
using casewright::testing::Holds;
using casewright::testing::TemporaryDirectory;
using casewright::testing::TestPostgresServer;
using casewright::testing::WriteBytes;


// Sets an environment variable for a scope and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable leaves `old_` empty, so the destructor can tell it from one set to an
        // empty string and removes it again.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at the end of another scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PostgresDatabase, AUriWithAPasswordIsRefusedWithoutShowingIt) {
    const std::string secret = "s3cr3t-w0rd";
    // The forms a password can take: before the @, as a query parameter, with an encoded letter in
    // the key (%77 is w), as sslpassword, in capitals, and in the keyword form with and without
    // blanks and quotes.
    const std::vector<std::string> uris = {
        "postgresql://fleet:" + secret + "@db.example.org:5432/results",
        "postgresql://fleet:" + secret + "@/results?host=/tmp",
        "postgresql://db.example.org/results?password=" + secret,
        "postgresql:///results?host=/tmp&pass%77ord=" + secret + "&port=5432",
        "postgresql://db.example.org/results?sslpassword=" + secret,
        "postgres://fleet:" + secret + "@db.example.org/results",
        "postgresql://db.example.org/results?PASSWORD=" + secret,
        "host=db.example.org dbname=results password=" + secret,
        "host=db.example.org password = '" + secret + "' dbname=results",
        "service=lab password=" + secret,
    };
    for (const std::string& uri : uris) {
        // The message must say what is wrong and name PGPASSWORD as another way, yet not contain
        // the secret.
        const std::string message = ErrorOf([&] { OpenPostgresStore(uri); });
        EXPECT_TRUE(Holds(message, "carries a password")) << message;
        EXPECT_FALSE(Holds(message, secret)) << message;
        EXPECT_TRUE(Holds(message, "PGPASSWORD")) << message;
    }
    // The rest of the URI stays, to show which one was meant.
    EXPECT_TRUE(Holds(ErrorOf([&] { OpenPostgresStore(uris[3]); }), "postgresql:///results?host=/tmp&port=5432"));
}

TEST(PostgresDatabase, ServerLocationsAreRecognised) {
    // Recognition is wider than what can be opened: URIs with a missing // and the keyword form
    // count as servers too, so a mistyped one is not taken for the path of a new file.
    for (const char* server : {"postgresql://host/db", "postgresql:///db?host=/run/postgresql", "postgres://host/db",
                               "postgresql:results", "postgres:fleet:pw@host/db", "host=db.lab dbname=casewright",
                               "service=lab", "dbname=casewright", "host=db.lab password="})
        EXPECT_TRUE(IsPostgresLocation(server)) << server;
    // An equals sign or the word postgres alone does not make a server; these stay file paths.
    for (const char* file : {"results/casewright-results.sqlite", "postgres.sqlite", "a=b.sqlite", "dir/x=y.sqlite", "store"})
        EXPECT_FALSE(IsPostgresLocation(file)) << file;
    // Recognised as a server, but refused on opening, with a hint at the form that is expected.
    EXPECT_TRUE(Holds(ErrorOf([] { OpenPostgresStore("postgresql:results"); }), "postgresql://"));
    // A malformed URI is shown without its password.
    const std::string malformed = ErrorOf([] { OpenPostgresStore("postgresql:fleet:s3cr3t@db.lab/results"); });
    EXPECT_TRUE(Holds(malformed, "is not the URI")) << malformed;
    EXPECT_FALSE(Holds(malformed, "s3cr3t")) << malformed;
}

TEST(PostgresDatabase, AServerThatIsNotThereIsNamed) {
    // Nothing creates a socket in this directory, so a connection through it must fail.
    TemporaryDirectory empty;
    const std::vector<std::string> locations = {
        "postgresql:///results?host=" + empty.Path().string() + "&port=5432",
        "postgresql://127.0.0.1:1/results",
        // No password in these, only colons and an empty query: they go to the server.
        "postgresql://fleet@127.0.0.1:1/results?",
        "postgresql://fleet@[::1]:1/results?application_name=lab:7@rack&connect_timeout=5",
    };
    for (const std::string& location : locations) {
        // The location must appear in the message unchanged, query included, since there is no
        // password in it to remove.
        const std::string message = ErrorOf([&] { OpenPostgresStore(location); });
        EXPECT_TRUE(Holds(message, "Cannot connect to PostgreSQL store \"" + location + "\"")) << message;
    }
}

TEST(PostgresDatabase, ALostConnectionSaysSoAndLeavesNothingOfItsTransaction) {
    auto& server = TestPostgresServer();
    const std::string location = server.NewDatabase();
    auto database = OpenPostgresStore(location);
    database->Execute("CREATE TABLE block (n BIGINT)");
    // The server process of this very connection, so that TerminateBackend ends this one and no
    // other.
    const auto pid = std::get<std::int64_t>(database->Query("SELECT pg_backend_pid()").at(0).at(0));
    std::string lost;
    {
        Transaction transaction(*database);
        database->Query("INSERT INTO block (n) VALUES (1)");
        server.TerminateBackend(pid);
        // The client learns of the ended session only with its next statement, so this is where
        // the loss shows.
        lost = ErrorOf([&] { database->Query("INSERT INTO block (n) VALUES (2)"); });
        // Commit has to fail too; otherwise a caller that had ignored the earlier error would
        // believe its rows were stored.
        EXPECT_TRUE(Holds(ErrorOf([&] { transaction.Commit(); }), "was lost"));
    }  // the rollback of a lost connection does nothing and does not throw
    EXPECT_TRUE(Holds(lost, "The connection to PostgreSQL store \"" + location + "\" was lost")) << lost;
    EXPECT_TRUE(Holds(lost, "nothing of its open transaction is stored")) << lost;
    // There is no silent reconnect: a new connection would lack the transaction the caller thinks
    // is open.
    EXPECT_TRUE(Holds(ErrorOf([&] { database->Query("SELECT 1"); }), "was lost"));
    // Counted over a new connection, since the old one cannot be used any more.
    EXPECT_EQ(OpenPostgresStore(location)->Query("SELECT count(*) FROM block"), (std::vector<SqlRow>{{std::int64_t{0}}}));
}

// The same loss, seen through the import of a file with two blocks: the rows of the first are
// already written when the connection ends, and they must vanish with the rest.
TEST(PostgresDatabase, AConnectionDroppedDuringAnImportLeavesNothingOfTheFile) {
    auto& server = TestPostgresServer();
    const std::string location = server.NewDatabase();
    TemporaryDirectory files;
    const std::string path = files.File("UpperCase_3.6.5.129_Validation_SSE2_Lab.txt");
    std::string blocks;
    for (const char* date : {"12/24/26 10:00:00", "12/24/26 11:00:00"})
        blocks += std::string("[") + date + "] Running \"casewright\" validation version 3.6.5.129 with compiler "
                  "settings: \"O+,Q-,R-\".\r\nOS: \"Linux\". CPU :\"Lab CPU\".\r\nUpperCase_RTL_GEN_a\t4\tPassed\r\n\r\n";
    WriteBytes(path, blocks);
    auto database = OpenResultsStore(location);
    const auto pid = std::get<std::int64_t>(database->Query("SELECT pg_backend_pid()").at(0).at(0));
    // Counts the calls of the callback, so the session is ended once, after the first block.
    int blocksWritten = 0;
    // The server ends the connection after the first block's rows, inside the file's transaction.
    const std::string message = ErrorOf([&] {
        ImportFile(*database, path, [&] {
            if (++blocksWritten == 1) server.TerminateBackend(pid);
        });
    });
    EXPECT_TRUE(Holds(message, "The connection to PostgreSQL store \"" + location + "\" was lost")) << message;
    EXPECT_TRUE(Holds(message, "nothing of its open transaction is stored")) << message;
    auto again = OpenResultsStore(location);
    EXPECT_EQ(again->Query("SELECT count(*) FROM runs"), (std::vector<SqlRow>{{std::int64_t{0}}}));
    EXPECT_EQ(again->Query("SELECT count(*) FROM verdicts"), (std::vector<SqlRow>{{std::int64_t{0}}}));
    // Both blocks count as added. Had the failed attempt left one behind, this import would find
    // it already there and report fewer.
    EXPECT_EQ(ImportFile(*again, path).Text(), path + ": added 2 blocks") << "the file imports whole afterwards";
}

// After a failed statement PostgreSQL accepts COMMIT without an error but rolls back instead.
// Commit must notice this and throw, or the first row would be lost unseen.
TEST(PostgresDatabase, CommitAfterAFailedStatementSaysNothingWasStored) {
    auto database = OpenPostgresStore(TestPostgresServer().NewDatabase());
    database->Execute("CREATE TABLE block (n BIGINT UNIQUE)");
    Transaction transaction(*database);
    database->Query("INSERT INTO block (n) VALUES (1)");
    EXPECT_NE(ErrorOf([&] { database->Query("INSERT INTO block (n) VALUES (1)"); }), "(no error)");
    EXPECT_TRUE(Holds(ErrorOf([&] { transaction.Commit(); }), "nothing of it is stored"));
    // The connection itself is intact and answers again; the row inserted before the failure is
    // gone as well.
    EXPECT_EQ(database->Query("SELECT count(*) FROM block"), (std::vector<SqlRow>{{std::int64_t{0}}}));
}

TEST(PostgresDatabase, TypesOfTheServerMapToValues) {
    auto database = OpenPostgresStore(TestPostgresServer().Location());
    // Every integer width becomes a 64-bit integer, real and numeric become a double, booleans
    // become 1 or 0, and a date comes as its text. 1.5 and 2.25 are exact in binary, so they can
    // be compared with ==.
    const auto row = database->Query(
        "SELECT 7::smallint, 8::integer, 9::bigint, 1.5::real, 2.25::numeric, true, 3 > 4, "
        "'x'::varchar, DATE '2026-12-25', NULL::integer")
                         .at(0);
    const SqlRow expected = {std::int64_t{7}, std::int64_t{8}, std::int64_t{9}, 1.5, 2.25, std::int64_t{1},
                             std::int64_t{0}, std::string("x"), std::string("2026-12-25"), std::monostate{}};
    EXPECT_EQ(row, expected);
}

TEST(PostgresDatabase, CredentialsComeFromLibpqsSourcesAndAreNeverPrinted) {
    auto& server = TestPostgresServer();
    const std::string password = "right-pass-4711";
    const std::string wrong = "wrong-pass-0815";
    server.CreatePasswordUser("fleet", password);
    // Names the user but no password, so each block below has to supply it through one of libpq's
    // own sources.
    const std::string fleet = server.LocationOf("casewright", "fleet");
    TemporaryDirectory home;

    // PGPASSWORD: the wrong one refused, the right one let in; neither appears in any message.
    std::vector<std::string> messages;
    {
        // The block limits the variable to this attempt. It must be gone before the password file
        // is tried, because libpq prefers PGPASSWORD to the file.
        ScopedVariable variable("PGPASSWORD", wrong);
        messages.push_back(ErrorOf([&] { OpenPostgresStore(fleet); }));
        EXPECT_TRUE(Holds(messages.back(), "password authentication failed")) << messages.back();
    }
    {
        ScopedVariable variable("PGPASSWORD", password);
        auto database = OpenPostgresStore(fleet);
        // Shows that the login went through as this user and not as the one running the tests.
        EXPECT_EQ(database->Query("SELECT current_user"), (std::vector<SqlRow>{{std::string("fleet")}}));
        // From here on the right password is in use, and the errors come from different stages: a
        // statement, a missing database, an unreachable server and a lost session.
        messages.push_back(ErrorOf([&] { database->Query("SELECT * FROM no_such_table"); }));
        messages.push_back(ErrorOf([&] { OpenPostgresStore(server.LocationOf("no_such_database", "fleet")); }));
        messages.push_back(ErrorOf([&] { OpenPostgresStore("postgresql://fleet@127.0.0.1:1/casewright"); }));
        const auto pid = std::get<std::int64_t>(database->Query("SELECT pg_backend_pid()").at(0).at(0));
        server.TerminateBackend(pid);
        messages.push_back(ErrorOf([&] { database->Query("SELECT 1"); }));
        EXPECT_EQ(database->Location(), fleet);
    }
    // ~/.pgpass, here through PGPASSFILE (libpq reads only a file no one else may read).
    {
        const std::string file = home.File("pgpass");
        // The fields are host, port, database, user and password; the stars match any value, so
        // the line applies to this user everywhere.
        WriteBytes(file, "*:*:*:fleet:" + password + "\n");
        ::chmod(file.c_str(), 0600);
        ScopedVariable variable("PGPASSFILE", file);
        EXPECT_EQ(OpenPostgresStore(fleet)->Query("SELECT current_user"), (std::vector<SqlRow>{{std::string("fleet")}}));
    }
    // PGSERVICE: a service file names the server, the user and the password.
    {
        const std::string file = home.File("pg_service.conf");
        // Writes the whole file anew with the given password. libpq reads it at each connection,
        // so the next attempt sees the change.
        const auto serviceFile = [&](const std::string& secret) {
            WriteBytes(file, "[lab]\nhost=" + server.SocketDirectory().string() + "\nport=" +
                                 std::to_string(server.Port()) + "\nuser=fleet\ndbname=casewright\npassword=" + secret +
                                 "\n");
        };
        ScopedVariable serviceFileVariable("PGSERVICEFILE", file);
        ScopedVariable service("PGSERVICE", "lab");
        serviceFile(password);
        // The empty URI leaves everything to the service, so success shows that server, user and
        // password all came from the file.
        EXPECT_EQ(OpenPostgresStore("postgresql://")->Query("SELECT current_user"),
                  (std::vector<SqlRow>{{std::string("fleet")}}));
        serviceFile(wrong);
        messages.push_back(ErrorOf([&] { OpenPostgresStore("postgresql://"); }));
    }
    for (const std::string& message : messages) {
        // Without this check a call that unexpectedly succeeded would pass the two below, as its
        // text contains no password.
        EXPECT_NE(message, "(no error)");
        EXPECT_FALSE(Holds(message, password)) << message;
        EXPECT_FALSE(Holds(message, wrong)) << message;
    }
}

}  // namespace
}  // namespace casewright::store
