// casewright --publish run as a user runs it, and its site opened in Debian's Chromium (headless,
// driven by playwright-core from tests/publish/browser, which the install step sets up with
// npm ci): every machine listed, clicks to a machine's and a candidate's page, a table sorted, a
// filter applied, the one regression and nothing else, the hostile name as text with nothing of
// it run, no console error, no request outside the site, no sideways scroll at 375 px; the
// screenshots at 1366x768 and 375 px go to the build directory (publish-screenshots/).
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>

#include "tests/publish/PublishFixture.h"
#include "tests/support/ProgramRun.h"

namespace casewright::publish::testing {
namespace {

namespace fs = std::filesystem;
using casewright::testing::Ran;
using casewright::testing::RunToEnd;

const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

const fs::path BrowserTestFolder = fs::path(__FILE__).parent_path().parent_path() / "publish" / "browser";

Ran Casewright(const QStringList& parameters, const std::string& directory) {
    return RunToEnd(Program, parameters, QString::fromStdString(directory), QProcessEnvironment::systemEnvironment());
}

class PublishCommand : public ::testing::Test {
protected:
    void SetUp() override { ImportFleet(files_.File("fleet.sqlite"), sources_); }
    TemporaryDirectory files_, sources_;
};

TEST_F(PublishCommand, TheSiteInARealBrowser) {
    ASSERT_TRUE(fs::exists(BrowserTestFolder / "node_modules" / "playwright-core"))
        << "playwright-core is not installed: run scripts/install-deps (npm ci in " << BrowserTestFolder << ")";
    const Ran published = Casewright({"--publish", "site", "--store", "fleet.sqlite"}, files_.Path().string());
    ASSERT_EQ(published.Code, 0) << published.Err;
    EXPECT_EQ(published.Out.rfind("Published ", 0), 0u) << published.Out;
    EXPECT_EQ(published.Err, "");

    const fs::path shots = fs::path(CASEWRIGHT_BINARY_DIR) / "publish-screenshots";
    fs::create_directories(shots);
    const std::string fixture = std::string("{\"machines\":[\"AMD_64\",\"") + RegressedMachine +
                                "\",\"SSE3_AMD_F25_M33\",\"<img src=x onerror=alert(1)>\"],\"regressed\":{\"machine\":\"" +
                                RegressedMachine + "\",\"candidate\":\"" + RegressedCandidate +
                                "\"},\"hostile\":\"<img src=x onerror=alert(1)>\"}";
    const Ran browser = RunToEnd("node",
                                 {QString::fromStdString((BrowserTestFolder / "site-test.mjs").string()),
                                  QString::fromStdString(files_.File("site")), QString::fromStdString(shots.string()),
                                  QString::fromStdString(fixture)},
                                 QString::fromStdString(BrowserTestFolder.string()), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(browser.Code, 0) << browser.Out << browser.Err;
    EXPECT_NE(browser.Out.find("17 passed, 0 failed"), std::string::npos) << browser.Out << browser.Err;
    for (const char* shot : {"overview-1366x768.png", "machine-1366x768.png", "regressions-1366x768.png", "overview-375.png",
                             "machine-375.png", "regressions-375.png"})
        EXPECT_GT(fs::file_size(shots / shot), 1000u) << shot;
}

// A server's address that carries a password is refused before anything is written, and the
// password is not repeated; a folder of the user's own is never replaced.
TEST_F(PublishCommand, RefusedBeforeAnythingIsWritten) {
    struct Case {
        QStringList Parameters;
        std::string Error;
    };
    const Case cases[] = {
        {{"--publish", "site", "--store", "postgresql://lab:hunter2@127.0.0.1:9/results"},
         "casewright: The URI of PostgreSQL store \"postgresql://lab@127.0.0.1:9/results\" carries a password (left out "
         "here). Give it through PGPASSWORD, ~/.pgpass or PGSERVICE instead, never on the command line.\n"},
        {{"--publish", "site", "--store", "host=127.0.0.1 port=9 password=hunter2 dbname=results"}, ""},
        {{"--publish", "site", "--store", "missing.sqlite"},
         "casewright: Cannot open the results store \"missing.sqlite\": there is no such file\n"},
        {{"--publish", "own", "--store", "fleet.sqlite"},
         "casewright: Cannot publish the site into \"" + files_.File("own") +
             "\": the folder holds files of its own and no site of this program; name a new or empty folder\n"},
    };
    fs::create_directory(files_.File("own"));
    WriteText(files_.File("own/notes.txt"), "mine");
    for (const Case& c : cases) {
        const Ran ran = Casewright(c.Parameters, files_.Path().string());
        EXPECT_EQ(ran.Code, 1) << c.Parameters.join(" ").toStdString();
        if (!c.Error.empty()) {
            EXPECT_EQ(ran.Err, c.Error);
        }
        EXPECT_EQ(ran.Err.find("hunter2"), std::string::npos) << ran.Err;
        EXPECT_EQ(ran.Out, "");
        EXPECT_FALSE(fs::exists(files_.File("site")));
    }
    EXPECT_EQ(casewright::testing::ReadBytes(files_.File("own/notes.txt")), "mine");
    for (const auto& entry : fs::directory_iterator(files_.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "own" || name.starts_with("fleet.sqlite")) << "left beside the store: " << name;
    }
}

}  // namespace
}  // namespace casewright::publish::testing
