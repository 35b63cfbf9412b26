// The program itself against the tests' PostgreSQL server: an import and a query as a user who
// must give a password, which comes from PGPASSWORD; every spelling of a server address is taken
// for a server, and one with a password is refused; no output of the program and no file shows
// the password, whichever way it was given. A read-only store (a file, a server) answers every
// query and refuses an import.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/PostgresServer.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/ProgramRun.h"

namespace casewright {
namespace {

// Starts the built program as a child process and judges it by exit code, output streams and the
// files it leaves. Each test writes a small result file, has the program import it into a fresh
// database on the shared test server (the last test also into an SQLite file), then queries that
// store. The two password tests collect their runs in a vector and search them together at the
// end, so accepted and refused runs alike are checked for a leaked password. The read-only test
// must fill its stores before it closes them to writing, because from then on an import is
// expected to fail.
const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

using testing::Ran;

// Passes no working directory, which suits the first test because the paths it hands over are
// absolute. The environment is always given explicitly, so a password reaches the child without
// being set in the test process.
Ran RunProgram(const QStringList& parameters, const QProcessEnvironment& environment) {
    return testing::RunToEnd(Program, parameters, {}, environment);
}

// A plain, case-sensitive search; an empty part would be found in every text, so the callers pass
// real fragments.
bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StoreServerCommand, ImportAndQueryWithThePasswordFromTheEnvironmentOnly) {
    auto& server = casewright::testing::TestPostgresServer();
    const std::string password = "lab-pass-9931";
    server.CreatePasswordUser("lab", password);
    // The user has to exist first, as the database is then requested under that user's name.
    const std::string location = server.NewDatabase("lab");
    QTemporaryDir files;
    const std::string path = files.path().toStdString() + "/UpperCase_3.6.5.129_Validation_SSE2_Lab.txt";
    // The end of the file name, SSE2_Lab, and the processor name in the block, Lab CPU, come back
    // as the first two columns of the --machines row expected below.
    store::testing::WriteText(path, store::testing::ResultBlock("validation", "12/24/26 10:00:00", "Lab CPU",
                                                                {"UpperCase_RTL_GEN_a\t4\tPassed"}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGPASSWORD", QString::fromStdString(password));
    const QString store = QString::fromStdString(location);

    std::vector<Ran> runs;
    runs.push_back(RunProgram({"--store", store, "--import", files.path()}, environment));
    EXPECT_EQ(runs.back().Code, 0) << runs.back().Err;
    EXPECT_EQ(runs.back().Out, path + ": added 1 block\n");
    runs.push_back(RunProgram({"--store", store, "--machines", "--csv"}, environment));
    EXPECT_EQ(runs.back().Code, 0) << runs.back().Err;
    // The leading line break ties the match to the start of a record after the header, and the
    // closing comma makes sure that the second column ends there.
    EXPECT_TRUE(Holds(runs.back().Out, "\r\nSSE2_Lab,Lab CPU,")) << runs.back().Out;

    // A wrong password, and one in the URI: exit 1, the message names the store without it.
    QProcessEnvironment wrong = environment;
    // Works on a copy, so `environment` keeps the right password for the run after this one. The
    // wrong one has a text of its own because the final loop searches for it too.
    wrong.insert("PGPASSWORD", "wrong-pass-1234");
    runs.push_back(RunProgram({"--store", store, "--machines"}, wrong));
    EXPECT_EQ(runs.back().Code, 1);
    EXPECT_TRUE(Holds(runs.back().Err, "password authentication failed")) << runs.back().Err;
    const std::string withPassword = "postgresql://lab:" + password + "@" + location.substr(std::string("postgresql://").size());
    runs.push_back(RunProgram({"--store", QString::fromStdString(withPassword), "--machines"}, environment));
    EXPECT_EQ(runs.back().Code, 1);
    EXPECT_TRUE(Holds(runs.back().Err, "carries a password")) << runs.back().Err;
    for (const Ran& ran : runs) {
        EXPECT_FALSE(Holds(ran.Out + ran.Err, password)) << ran.Out << ran.Err;
        EXPECT_FALSE(Holds(ran.Out + ran.Err, "wrong-pass-1234")) << ran.Out << ran.Err;
    }
}

// What a directory holds, every file's path and content, below `root`.
std::string Everything(const std::filesystem::path& root) {
    // The path goes in before the content, so a password used as a file name would be found as
    // well. Directories add their path only, and an empty root gives an empty text. The order of
    // the entries is unspecified, so the result is fit for searching and for messages, not for
    // comparing.
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        all += entry.path().string() + "\n";
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        // Stream buffer iterators take every byte, white space included, which formatted reading
        // would skip.
        all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return all;
}

TEST(StoreServerCommand, EverySpellingOfAServerAddressIsAServerAndNoneShowsItsPassword) {
    auto& server = casewright::testing::TestPostgresServer();
    // The digits 7731 are searched for on their own later, so they have to stay unescaped in every
    // spelling below.
    const std::string password = "Pw-7731-secret";
    server.CreatePasswordUser("spell", password);
    const std::string uri = server.NewDatabase("spell");
    const std::string database = uri.substr(std::string("postgresql:///").size(), uri.find('?') - std::string("postgresql:///").size());
    // libpq takes a host that begins with a slash as the directory of a Unix socket; the port is
    // still needed, since it is part of the socket's file name.
    const std::string socket = server.SocketDirectory().string(), port = std::to_string(server.Port());
    const std::string query = "?host=" + socket + "&port=" + port + "&user=spell";
    QTemporaryDir files;
    const std::string input = files.path().toStdString() + "/UpperCase_3.6.5.129_Validation_SSE2_Spell.txt";
    store::testing::WriteText(input, store::testing::ResultBlock("validation", "12/24/26 10:00:00", "Spell CPU",
                                                                 {"UpperCase_RTL_GEN_a\t4\tPassed"}));
    QTemporaryDir work;  // the current directory of every run: no store may appear in it
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();

    // Without a password every spelling reaches the server (the password from PGPASSWORD, or a
    // service file that names it).
    QTemporaryDir services;
    // Lies in a directory of its own because it holds the password in plain text: in `files` it
    // would trip the search at the end of the test, and in `work` the check for emptiness.
    const std::string serviceFile = services.path().toStdString() + "/pg_service.conf";
    store::testing::WriteText(serviceFile, "[spell]\nhost=" + socket + "\nport=" + port + "\nuser=spell\ndbname=" + database +
                                               "\npassword=" + password + "\n");
    QProcessEnvironment withPassword = plain;
    withPassword.insert("PGPASSWORD", QString::fromStdString(password));
    // Starts from `plain`, not from `withPassword`, so the test supplies the password for this
    // address through the service file alone.
    QProcessEnvironment withService = plain;
    withService.insert("PGSERVICEFILE", QString::fromStdString(serviceFile));
    const struct {
        std::string Location;
        const QProcessEnvironment* Environment;
    } servers[] = {
        {"postgresql:///" + database + query, &withPassword},
        {"postgres:///" + database + query, &withPassword},
        {"host=" + socket + " port=" + port + " dbname=" + database + " user=spell", &withPassword},
        {"service=spell", &withService},
    };
    std::vector<Ran> runs;
    for (const auto& s : servers) {
        SCOPED_TRACE(s.Location);
        // All four addresses lead to the same database, so from the second round on the block is
        // already stored. The import must still end with 0; its message is left unchecked here.
        runs.push_back(testing::RunToEnd(Program, {"--store", QString::fromStdString(s.Location), "--import", QString::fromStdString(input)},
                                         work.path(), *s.Environment));
        EXPECT_EQ(runs.back().Code, 0) << runs.back().Err;
        runs.push_back(testing::RunToEnd(Program, {"--store", QString::fromStdString(s.Location), "--machines", "--csv"},
                                         work.path(), *s.Environment));
        EXPECT_EQ(runs.back().Code, 0) << runs.back().Err;
        EXPECT_TRUE(Holds(runs.back().Out, "\r\nSSE2_Spell,Spell CPU,")) << runs.back().Out;
    }

    // With a password, in any spelling: refused before anything connects, the password in no
    // message and no file.
    const std::vector<std::string> spellings = {
        "postgresql://spell:" + password + "@/" + database + query,
        "postgres://spell:" + password + "@/" + database + query,
        "postgresql:spell:" + password + "@localhost/" + database,
        "postgres:spell:" + password + "@localhost/" + database,
        "postgresql:///" + database + query + "&password=" + password,
        "postgresql:///" + database + query + "&PASSWORD=" + password,
        "postgres:///" + database + query + "&pass%77ord=Pw%2D7731-secret",
        "host=" + socket + " port=" + port + " dbname=" + database + " user=spell password=" + password,
        "host=" + socket + " dbname=" + database + " password = '" + password + "' user=spell",
        "service=spell password=" + password,
        "dbname=" + database + " sslpassword=" + password,
    };
    // Eleven addresses with three commands each give 33 refused runs. The percent-encoded one
    // shows why names must be decoded before they are compared: %77 is "w" and %2D is "-", so
    // "pass%77ord=Pw%2D7731-secret" is the parameter password with the real password.
    for (const std::string& location : spellings) {
        SCOPED_TRACE(location);
        for (const QStringList& command : {QStringList{"--import", QString::fromStdString(input)}, QStringList{"--machines"},
                                           QStringList{"--best", "--machine", "SSE2_Spell"}}) {
            // Runs without the PGPASSWORD and service file set up above, so the test supplies the
            // password in the address only.
            runs.push_back(testing::RunToEnd(Program, QStringList{"--store", QString::fromStdString(location)} + command,
                                             work.path(), plain));
            EXPECT_EQ(runs.back().Code, 1) << runs.back().Out << runs.back().Err;
            EXPECT_TRUE(Holds(runs.back().Err, "PostgreSQL store")) << runs.back().Err;
        }
    }
    for (const Ran& ran : runs) {
        EXPECT_FALSE(Holds(ran.Out + ran.Err, password)) << ran.Out << ran.Err;
        // The whole password would not be found in an echoed "Pw%2D7731-secret"; its digits would.
        EXPECT_FALSE(Holds(ran.Out + ran.Err, "7731")) << ran.Out << ran.Err;
    }
    // An address mistaken for a file path would show up here, as every run had this as its current
    // directory. On failure the message lists what was found.
    EXPECT_TRUE(std::filesystem::is_empty(work.path().toStdString())) << Everything(work.path().toStdString());
    EXPECT_FALSE(Holds(Everything(files.path().toStdString()), "7731"));
}

// A store that may not be written: an SQLite file the program may not write, in a directory it may
// not write (the program runs as "nobody" when the tests run as root), and a server database
// whose transactions are read-only. Every query answers; an import is refused with the reason.
TEST(StoreServerCommand, AReadOnlyStoreAnswersEveryQueryAndRefusesAnImport) {
    QTemporaryDir files;
    const std::string input = files.path().toStdString() + "/UpperCase_3.6.5.129_Benchmark_AMD_64.txt";
    store::testing::WriteText(input, store::testing::ResultBlock("benchmark", "12/24/26 09:00:00", "AMD Athlon 64",
                                                                 {"UpperCase_RTL_GEN_a\t4\t90\t300\t390",
                                                                  "UpperCase_RTL_GEN_b\t8\tFailed\t9999\t9999"}));
    QTemporaryDir directory;
    const std::string file = directory.path().toStdString() + "/read-only.sqlite";
    auto& server = casewright::testing::TestPostgresServer();
    const std::string served = server.NewDatabase();
    // Both stores are filled while they can still be written; this first import also creates the
    // SQLite file.
    for (const std::string& location : {file, served}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C");
        const Ran imported = testing::RunToEnd(Program, {"--store", QString::fromStdString(location), "--import", QString::fromStdString(input)},
                                               {}, environment);
        ASSERT_EQ(imported.Code, 0) << imported.Err;
    }
    // The file and its directory: readable by all, writable by none but root.
    ::chmod(file.c_str(), 0444);
    ::chmod(directory.path().toStdString().c_str(), 0555);
    ::chmod(files.path().toStdString().c_str(), 0755);
    {
        const std::string name = served.substr(std::string("postgresql:///").size(), served.find('?') - std::string("postgresql:///").size());
        // PostgreSQL applies such a database setting to sessions that begin afterwards, so the
        // program runs below get it, each with a connection of its own.
        store::OpenStore(server.Location())->Execute("ALTER DATABASE " + name + " SET default_transaction_read_only = on");
    }
    const bool root = ::geteuid() == 0;
    for (const std::string& location : {file, served}) {
        SCOPED_TRACE(location);
        const auto run = [&](const QStringList& request) {
            QStringList parameters = QStringList{"--store", QString::fromStdString(location)} + request;
            QString program = Program;
            // Root passes over permission bits, so the file would not be read-only for it; the
            // server refuses writes by itself and needs no change of user. Clearing the groups
            // drops the memberships inherited from root. The program's own path becomes the first
            // argument after setpriv's options.
            if (root && location == file) {
                parameters = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", Program} + parameters;
                program = "setpriv";
            }
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("LC_ALL", "C");
            // Under setpriv the program no longer runs as the user whose home the inherited
            // variable names, so home and current directory are both set to "/".
            environment.insert("HOME", "/");
            return testing::RunToEnd(program, parameters, "/", environment);
        };
        // The expected texts follow from the two lines imported: workload 2 is the second number
        // of 90, 300, 390, hence 300, and 12/24/26 09:00:00 is printed as 2026-12-24T09:00:00. The
        // member `Holds` is a text; the call in the loop still means the function.
        const struct {
            QStringList Parameters;
            std::string Holds;
        } queries[] = {
            {{"--machines", "--csv"}, "AMD_64,AMD Athlon 64,,,0,1,0,0,0,2026-12-24T09:00:00\r\n"},
            {{"--best", "--workload", "2"}, "UpperCase_RTL_GEN_a  RTL     general          300     score\n"},
            {{"--failures", "--csv"}, "UpperCase_RTL_GEN_b,AMD_64,2026-12-24T09:00:00,failed in the benchmark\r\n"},
            {{"--alignment"}, "copies differ\n"},
            {{"--matrix", "--csv"}, "UpperCase_RTL_GEN_a,1.000\r\n"},
        };
        for (const auto& q : queries) {
            const Ran ran = run(q.Parameters);
            EXPECT_EQ(ran.Code, 0) << q.Parameters.join(" ").toStdString() << ": " << ran.Err;
            EXPECT_TRUE(Holds(ran.Out, q.Holds)) << ran.Out;
            EXPECT_EQ(ran.Err, "");
        }
        // Offers the block that is already stored, so the refusal must not depend on there being
        // something new to add.
        const Ran refused = run({"--import", QString::fromStdString(input)});
        EXPECT_EQ(refused.Code, 1);
        EXPECT_EQ(refused.Out, "");
        EXPECT_TRUE(Holds(refused.Err, "is read-only: nothing can be stored in it")) << refused.Err;
    }
    // SQLite keeps its write-ahead log under this name beside the database; none may remain. The
    // directory's mode is put back afterwards because deleting the file needs write permission
    // there, and QTemporaryDir deletes it on destruction.
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    ::chmod(directory.path().toStdString().c_str(), 0755);
}

}  // namespace
}  // namespace casewright
