// The program itself against the tests' PostgreSQL server: an import and a query as a user who
// must give a password, which comes from PGPASSWORD; a URI with a password is refused; no output
// of the program shows the password, whichever way it was given.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/PostgresServer.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/ProgramRun.h"

namespace casewright {
namespace {

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

using testing::Ran;

Ran RunProgram(const QStringList& parameters, const QProcessEnvironment& environment) {
    return testing::RunToEnd(Program, parameters, {}, environment);
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(StoreServerCommand, ImportAndQueryWithThePasswordFromTheEnvironmentOnly) {
    auto& server = casewright::testing::TestPostgresServer();
    const std::string password = "lab-pass-9931";
    server.CreatePasswordUser("lab", password);
    const std::string location = server.NewDatabase("lab");
    QTemporaryDir files;
    const std::string path = files.path().toStdString() + "/UpperCase_3.6.5.129_Validation_SSE2_Lab.txt";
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
    EXPECT_TRUE(Holds(runs.back().Out, "\r\nSSE2_Lab,Lab CPU,")) << runs.back().Out;

    // A wrong password, and one in the URI: exit 1, the message names the store without it.
    QProcessEnvironment wrong = environment;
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

}  // namespace
}  // namespace casewright
