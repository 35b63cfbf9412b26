// --profile: its parameters and their errors, the worker's profile requests, and the program
// itself profiling two candidates at three lengths for a fraction of a second in a temporary
// directory: the table, the crossovers, the fits, the JSON file it writes.
#include "ui/ProfileCommand.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <sstream>

#include "app/Modules.h"
#include "benchmark/RankWorker.h"
#include "platform/Error.h"
#include "results/BenchmarkJson.h"
#include "results/LengthProfile.h"
#include "results/RankReport.h"
#include "sysinfo/WindowTitle.h"
#include "ui/ChartsProfile.h"
#include "ui/CommandLine.h"
#include "ui/RankSetText.h"
#include "tests/results/ScriptedExport.h"
#include "UiTestSupport.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>

namespace casewright {
namespace {

namespace fs = std::filesystem;

// Follows a profile from its parameters to its results. RequestOf and ErrorOf turn parameter lists
// into a request or an error message within the test process. ProfileCommandRun starts the built
// program in a temporary directory of its own and then reads back its output, its JSON file and
// its chart. The remaining tests call the chart code with scripted results and the worker with
// text streams, so neither needs a second process. The fixture's suite setup starts the modules
// and fills the file names its tests share.
const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

// Takes the same two steps for each list: ReadCommandLine splits it, ProfileRequestOf interprets
// it. A UsageError from either step passes through to the caller, which is what ErrorOf relies on.
ProfileRequest RequestOf(const std::vector<std::string>& parameters) {
    const CommandLine line = ReadCommandLine(parameters);
    EXPECT_EQ(line.Command, ProfileOption);
    return ProfileRequestOf(line);
}

// Returns a text even when nothing was thrown, so parameters accepted by mistake show up as a
// mismatch with the expected message. Exceptions other than UsageError are not caught and fail the
// test by themselves.
std::string ErrorOf(const std::vector<std::string>& parameters) {
    try {
        RequestOf(parameters);
    } catch (const UsageError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ProfileCommand, ParametersOfAProfile) {
    const ProfileRequest request =
        RequestOf({"--profile", "extra", "--lengths", "4096,0,17", "--rank-time", "2.5", "--rank-seed", "3",
                   "--chart", "p.png"});
    EXPECT_EQ(request.Set, "extra");
    EXPECT_EQ(request.Lengths, (std::vector<int>{0, 17, 4096})) << "ascending";
    EXPECT_EQ(request.Seconds, 2.5);
    EXPECT_EQ(request.Seed, 3u);
    EXPECT_EQ(request.Chart, "p.png");
    const ProfileRequest defaults = RequestOf({"--profile", "all"});
    EXPECT_EQ(defaults.Lengths, DefaultProfileLengths());
    EXPECT_EQ(defaults.Seconds, 60);
    // The seed is optional: without --rank-seed the request holds none, which differs from holding
    // the seed 0.
    EXPECT_FALSE(defaults.Seed);
    EXPECT_EQ(RequestOf({"--profile", "all", "--lengths=65536"}).Lengths, std::vector<int>{65536});
}

TEST(ProfileCommand, BadParametersSayWhatIsWrong) {
    // This ending is shared by the messages about a length that is malformed, too large or
    // missing. The message for a length given twice goes without it, because each 8 in "8,16,8" is
    // valid by itself.
    const std::string rule = " (LIST: whole numbers from 0 to 65536, separated by commas)";
    const struct {
        std::vector<std::string> parameters;
        // The texts are compared whole, spaces included. In "4, 8" the part after the comma is "
        // 8" with its space, hence the two spaces before the 8 in the message. 99999999999 does
        // not fit a 32-bit int, yet it must be reported as beyond 65536 and not as "no length".
        std::string message;
    } cases[] = {
        {{"--profile"}, "--profile needs SET (see --help)"},
        {{"--profile", "x"},
         "--profile x: \"x\" is no candidate (the set is all, extra, all+extra, fastest:N, copies:NAME or "
         "NAME,NAME,...)"},
        {{"--profile", "fastest:0"}, "--profile fastest:0: N of fastest:N must be a whole number from 1 to 121"},
        {{"--profile", "all", "--lengths"}, "--lengths needs LIST (see --help)"},
        {{"--profile", "all", "--lengths", "4,x"}, "--lengths 4,x: x is no length" + rule},
        {{"--profile", "all", "--lengths", "-1"}, "--lengths -1: -1 is no length" + rule},
        {{"--profile", "all", "--lengths", "1.5"}, "--lengths 1.5: 1.5 is no length" + rule},
        {{"--profile", "all", "--lengths", "4, 8"}, "--lengths 4, 8:  8 is no length" + rule},
        {{"--profile", "all", "--lengths", "65537"}, "--lengths 65537: 65537 is beyond 65536" + rule},
        {{"--profile", "all", "--lengths", "99999999999"}, "--lengths 99999999999: 99999999999 is beyond 65536" + rule},
        {{"--profile", "all", "--lengths", "1,,2"}, "--lengths 1,,2: a length is missing" + rule},
        {{"--profile", "all", "--lengths", "8,"}, "--lengths 8,: a length is missing" + rule},
        {{"--profile", "all", "--lengths", "8,16,8"}, "--lengths 8,16,8: the length 8 is given twice"},
        {{"--profile", "all", "--rank-time", "0"}, "--rank-time 0: SECONDS must be a number above 0"},
        {{"--profile", "all", "--rank-time", "3601"}, "--rank-time 3601: SECONDS must be at most 3600 (an hour)"},
        {{"--profile", "all", "--rank", "all"}, "--profile and --rank ask for two things at once (see --help)"},
        {{"--rank", "all", "--lengths", "4"}, "--lengths goes with --profile, not with --rank (see --help)"},
        {{"--profile", "all", "--csv"},
         "--csv goes with --machines, --best, --failures, --alignment, --matrix, not with --profile (see --help)"},
    };
    // For "--rank all --lengths 4" the error has to come from ReadCommandLine: had that returned,
    // the check of the command in RequestOf would fail the test.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.parameters), c.message) << c.parameters.back();
}

TEST(ProfileCommand, TheHelpTextNamesTheCommandAndItsLengths) {
    const std::string help = HelpText();
    // The parts are searched separately, so the help text may change around them; the last one
    // pins the list of default lengths as the user reads it.
    for (const char* part : {"--profile SET [--lengths LIST] [--rank-time SECONDS] [--rank-seed N] [--chart FILE]",
                             "  --profile SET ", "  --lengths LIST ", "0 to 16, 24, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 4096"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
}

class ProfileCommandRun : public ::testing::Test {
protected:
    // Runs once for the suite, before its first test. The worker test depends on it as well, since
    // it times candidates in this process and not in a started program.
    static void SetUpTestSuite() {
        StartModules();
        names = BuildMachineTexts("").FileNames;
    }
    static void TearDownTestSuite() { FinishModules(); }
    // GoogleTest builds a new fixture object for each test, so the directory starts out empty and
    // the files of one test cannot be counted in another.
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(fs::exists(Program)) << Program;
    }
    // Leaves the program's two output streams in out and err for the caller and returns its exit
    // code. A crash gives -1, because QProcess's exit code is only valid after a normal exit;
    // comparing with 0 therefore covers both.
    int Run(const QStringList& parameters) {
        QProcess process;
        process.setWorkingDirectory(directory.path());
        auto environment = QProcessEnvironment::systemEnvironment();
        // Removing these variables, where the test environment sets them, shows that the command
        // needs neither a display nor a platform chosen from outside, even when it draws a chart.
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(variable);
        process.setProcessEnvironment(environment);
        process.start(Program, parameters);
        EXPECT_TRUE(process.waitForFinished(60000));
        out = process.readAllStandardOutput().toStdString();
        err = process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(directory.path().toStdString())) files.push_back(entry.path().string());
        return files;
    }
    static ResultFileNames names;
    QTemporaryDir directory;
    std::string out, err;
};

// A static data member that is not inline needs this one definition outside the class;
// SetUpTestSuite fills it later.
ResultFileNames ProfileCommandRun::names;

TEST_F(ProfileCommandRun, ProfilesTwoCandidatesAtThreeLengthsPrintsItsTextAndWritesItsFileOnly) {
    ASSERT_EQ(Run({"--profile", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--lengths", "0,16,256",
                   "--rank-time", "0.5", "--rank-seed", "9"}),
              0)
        << err;
    // rfind with start position 0 can match at the beginning only, so this asks whether the output
    // starts with the text.
    EXPECT_EQ(out.rfind("2 candidates, 3 lengths, ", 0), 0u) << out;
    // The lengths stand right-aligned in six columns at the start of a line: five spaces before 0,
    // four before 16, three before 256. The line break in front keeps a 16 elsewhere in the text
    // from matching.
    for (const char* part : {", seed 9, ", "A  UpperCase_VAM_SSE2_7_a\n", "B  UpperCase_RUK_SSE_2_c\n",
                             "\n     0  ", "\n    16  ", "\n   256  ", " is fastest ", "bytes/ns at 256",
                             "2 lengths from 16"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u) << "the profile's JSON file only";
    const std::string name = fs::path(files[0]).filename().string();
    EXPECT_TRUE(IsProfileJsonFileName(name, names.Benchmark)) << name;
    EXPECT_NE(err.find("wrote " + name), std::string::npos) << err;
    const RunResults file = ReadBenchmarkJson(files[0]);
    EXPECT_EQ(file.Context.Kind, RunKind::Profile);
    EXPECT_EQ(file.Context.Seed, 9u);
    ASSERT_EQ(file.Profile.Lengths.size(), 3u);
    EXPECT_EQ(file.Profile.Lengths[2].Length, 256);
    ASSERT_EQ(file.Profile.Members.size(), 2u);
    for (const ProfileMember& member : file.Profile.Members) {
        ASSERT_EQ(member.ByLength.size(), 3u) << member.Name;
        for (const std::optional<WorkloadResult>& result : member.ByLength) {
            // ASSERT is needed here and for the interval below, because the lines after them
            // dereference the optional.
            ASSERT_TRUE(result) << member.Name;
            EXPECT_GT(result->Figures.BestNs, 0) << member.Name;
            // Each round contributes one repetition, so the list is as long as the number of
            // rounds the file's context states.
            EXPECT_EQ(result->Figures.RepetitionNs.size(), static_cast<std::size_t>(*file.Context.Rounds));
            ASSERT_TRUE(result->Figures.Interval);
            EXPECT_LE(result->Figures.Interval->LowNs, result->Figures.BestNs);
            EXPECT_GE(result->Figures.Interval->HighNs, result->Figures.BestNs);
        }
        // A longer string takes longer.
        EXPECT_LT(member.ByLength[0]->Figures.BestNs, member.ByLength[2]->Figures.BestNs) << member.Name;
    }
    EXPECT_TRUE(file.Profile.Lengths[0].Baseline);
}

TEST_F(ProfileCommandRun, ChartOfTheProfileAsItsFileHoldsIt) {
    // The path is complete, so the message on standard error is expected to repeat it in full,
    // directory included.
    const std::string picture = (fs::path(directory.path().toStdString()) / "profile.png").string();
    ASSERT_EQ(Run({"--profile", "UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c", "--lengths", "0,8,64,512",
                   "--rank-time", "0.3", "--chart", QString::fromStdString(picture)}),
              0)
        << err;
    EXPECT_NE(err.find("wrote " + picture), std::string::npos) << err;
    const QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull()) << picture;
    EXPECT_GE(image.width(), 1000);
    // Kept for a look at it beside the build.
    std::error_code ignored;
    // With the error_code overload a failed copy neither throws nor fails the test; the copy
    // serves the eye only.
    fs::copy_file(picture, std::string(CASEWRIGHT_BINARY_DIR) + "/profile-chart.png", fs::copy_options::overwrite_existing,
                  ignored);
}

TEST(ProfileChart, ALinePerMemberItsBandAndLogarithmicAxes) {
    // Comes before any chart is built, since Qt's charts need an application object.
    testing::TestApplication();
    const RunResults run = testing::ScriptedProfile(1.0);
    const ProfileView view = BuildProfileView(run.Profile);
    ASSERT_EQ(view.Members.size(), 2u);
    EXPECT_EQ(view.Members[1].Points.size(), 2u) << "the failed length left out";
    EXPECT_EQ(view.Lengths, (std::vector<int>{0, 16, 4096}));
    ViewCharts charts = ProfileCharts(view, ChartStyle{});
    ASSERT_EQ(charts.Charts.size(), 1u);
    QChart* chart = charts.Charts[0].get();
    QStringList lines, bands;
    // Line and area series are separate classes under QAbstractSeries, so each series lands in at
    // most one of the two lists.
    for (QAbstractSeries* series : chart->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series)) lines << line->name();
        if (auto* band = qobject_cast<QAreaSeries*>(series)) bands << band->name();
    }
    EXPECT_EQ(lines, (QStringList{"UpperCase_CW_AVX2_1_a", "UpperCase_RUK_SSE2_2_c"}));
    EXPECT_EQ(bands, (QStringList{"UpperCase_CW_AVX2_1_a 95 % interval", "UpperCase_RUK_SSE2_2_c 95 % interval"}));
    // value(0) of an empty list is a null pointer and the cast passes null on, so a missing axis
    // and one of the wrong type both end at the check below.
    auto* lengthAxis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(lengthAxis, nullptr);
    EXPECT_EQ(lengthAxis->categoriesLabels().first(), "0");
    EXPECT_EQ(lengthAxis->categoriesLabels().last(), "4096");
    EXPECT_EQ(lengthAxis->endValue("16"), 4.0) << "log2 of the length";
    EXPECT_EQ(lengthAxis->endValue("0"), -1.0) << "one octave left of length 1";
    EXPECT_NE(qobject_cast<QLogValueAxis*>(chart->axes(Qt::Vertical).value(0)), nullptr);
    // The fast member's line passes through its medians.
    const auto* fast = qobject_cast<QLineSeries*>(chart->series().at(2));
    ASSERT_NE(fast, nullptr);
    ASSERT_EQ(fast->count(), 3);
    // The last point lies at length 4096, and log2(4096) is 12.
    EXPECT_DOUBLE_EQ(fast->at(2).x(), 12.0);
    EXPECT_DOUBLE_EQ(fast->at(2).y(), 96.5 * 1.002);

    const std::string path = std::string(CASEWRIGHT_BINARY_DIR) + "/profile-scripted.png";
    SaveProfileChart(run, path);
    // QImage is null when the file is missing or cannot be decoded, so this covers the writing and
    // the format together.
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

TEST_F(ProfileCommandRun, AWorkerTimesAProfilesRoundsAtEveryLength) {
    const std::vector<RankMember> members = MembersOfSet(ParseRankSet("UpperCase_VAM_SSE2_7_a,UpperCase_RUK_SSE_2_c"));
    ProfileRunSettings settings;
    settings.Rounds.Seed = 5;
    settings.Lengths = {0, 7, 100};
    const std::string header = ProfileWorkerHeader(members, settings);
    // The header gives the number of lengths before the lengths themselves: 3, then 0 7 100. The
    // members follow by their row numbers, not by name.
    EXPECT_EQ(header, "profile 5 1 3 0 7 100 " + std::to_string(members[0].Row) + " " + std::to_string(members[1].Row));
    // Rounds 0 and 4 are requested without those between them, so a worker has to answer for
    // whichever round it is asked; two requests must give two lines.
    std::istringstream in(header + "\nround 0\nround 4\n");
    std::ostringstream out;
    EXPECT_EQ(RunRankWorker(in, out), 0) << out.str();
    std::istringstream answers(out.str());
    int lines = 0;
    for (std::string line; std::getline(answers, line);) {
        ++lines;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        EXPECT_EQ(keyword, "times") << line;
        std::vector<double> times;
        for (double t; words >> t;) times.push_back(t);
        // Three lengths times three timed functions make 9 numbers. Reading stops at the first
        // word that is no number, so a stray word in the line shows up here as a wrong count.
        ASSERT_EQ(times.size(), 9u) << "two members and the baseline at three lengths: " << line;
        // Only the first six times must be above 0; the last three are merely required to be
        // present.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_GT(times[i], 0) << line;
    }
    EXPECT_EQ(lines, 2);

    // The first header announces no lengths, the second a length of 70000, beyond the limit of
    // 65536, and the third announces two lengths but gives only one number. Each must end the
    // worker with 1 and an answer starting with "error ", although a round request follows.
    for (const char* bad : {"profile 5 1 0 1", "profile 5 1 1 70000 1", "profile 5 1 2 4"}) {
        std::istringstream badIn(std::string(bad) + "\nround 0\n");
        std::ostringstream badOut;
        EXPECT_EQ(RunRankWorker(badIn, badOut), 1) << bad;
        EXPECT_EQ(badOut.str().rfind("error ", 0), 0u) << bad << ": " << badOut.str();
    }
}

}  // namespace
}  // namespace casewright
