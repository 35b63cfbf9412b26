// The results store through the program itself: an import into the default store of the
// current directory and again (already there), every query plain and as CSV, a refused file, a
// store that fails during an import, bad parameters (exit 2) and a store that cannot be opened
// (exit 1), each with its message, the matrix picture (written and read back, and the reasons it is not).
#include "ui/StoreCommand.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <filesystem>
#include <map>

#include "platform/Error.h"
#include "store/StoreSchema.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/ProgramRun.h"
#include "tests/ui/MatrixPictureSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CommandLine.h"

namespace casewright {
namespace {

using testing::ExpectCellsColoured;
using testing::SmallFleetBench1;
using testing::SvgTexts;
using testing::TemporaryDirectory;
using testing::TestApplication;
using testing::WriteSmallFleetStore;

// The macro has to expand to a string literal, since the path is built by joining adjacent
// literals when the test is compiled.
const char* const Program = CASEWRIGHT_BINARY_DIR "/app/casewright";

using testing::Ran;

// Runs the built program as a separate process in `directory` and hands back its exit code,
// standard output and standard error. The tests rely on that working directory: the default store
// and relative names such as m.png end up there, so two runs in one directory share a store.
Ran RunProgram(const QString& directory, const QStringList& parameters) {
    // The pictures' decimal separator follows the locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL takes precedence over LANG and the single LC_ variables, so setting this one is
    // enough whatever the caller has set. The change is made in a copy of the environment that
    // goes to the child, not in the test process.
    environment.insert("LC_ALL", "C");
    return testing::RunToEnd(Program, parameters, directory, environment);
}

// The steps build on one another through the store file in the directory: the first import creates
// it, the second finds its block already there, and the queries read what the first one stored.
// Changing the order changes the expected texts.
TEST(StoreCommand, ImportTwiceThenQueryTheDefaultStore) {
    QTemporaryDir directory;
    const std::string dir = directory.path().toStdString();
    const std::string file = dir + "/UpperCase_3.6.5.129_Benchmark_AMD_64.txt";
    // The passed row holds name, alignment digit, Bench 1, Bench 2 and their sum: 90 + 300 = 390.
    // The row of candidate b has Failed in the place of the Bench 1 score and 9999 in the other
    // two, so a 9999 turning up in a ranking below would mean that a failed row was read as
    // figures.
    store::testing::WriteText(file, store::testing::ResultBlock("benchmark", "12/24/26 09:00:00", "AMD Athlon 64",
                                                                {"UpperCase_RTL_GEN_a\t4\t90\t300\t390",
                                                                 "UpperCase_RTL_GEN_b\t8\tFailed\t9999\t9999"}));
    // The parameter is the directory, but the report names the file found in it, with the
    // directory as given in front.
    const Ran first = RunProgram(directory.path(), {"--import", QString::fromStdString(dir)});
    EXPECT_EQ(first.Code, 0) << first.Err;
    EXPECT_EQ(first.Out, file + ": added 1 block\n");
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + DefaultStoreFile));
    // This time the file is named directly and not through its directory. The block is recognised
    // all the same, so the way a file was reached does not make it a new one.
    const Ran second = RunProgram(directory.path(), {"--import", QString::fromStdString(file)});
    EXPECT_EQ(second.Out, file + ": already there\n");

    // Workload 2 selects the second score, so the figure is 300 and not 90 or 390. Candidate b
    // failed and gets no place. CSV lines end in CR LF, the plain tables in LF alone.
    const Ran best = RunProgram(directory.path(), {"--best", "--workload", "2", "--csv"});
    EXPECT_EQ(best.Code, 0) << best.Err;
    EXPECT_EQ(best.Out, "machine,workload,place,candidate,family,instruction set,figure,basis\r\n"
                        "AMD_64,Bench2,1,UpperCase_RTL_GEN_a,RTL,general,300,score\r\n");
    // Naming the default store explicitly reaches the same file as giving no --store. The block's
    // date 12/24/26, month first, comes back in ISO order as 2026-12-24.
    const Ran failures = RunProgram(directory.path(), {"--store", DefaultStoreFile, "--failures"});
    EXPECT_EQ(failures.Out, "candidate            machine  run date             message\n"
                            "UpperCase_RTL_GEN_b  AMD_64   2026-12-24T09:00:00  failed in the benchmark\n");
    // A cell is the candidate's score divided by the best one on that machine, here 90 / 90 =
    // 1.000. The failed candidate has no row at all.
    const Ran matrix = RunProgram(directory.path(), {"--matrix", "--csv"});
    EXPECT_EQ(matrix.Out, "candidate,AMD_64\r\nUpperCase_RTL_GEN_a,1.000\r\n");
    // The picture comes in addition to the table, which is still printed. The relative name m.png
    // is taken from the program's working directory, which is why the next check looks for it
    // there.
    const Ran chart = RunProgram(directory.path(), {"--matrix", "--chart", "m.png"});
    EXPECT_EQ(chart.Code, 0) << chart.Err;
    EXPECT_EQ(chart.Out, "candidate            AMD_64\nUpperCase_RTL_GEN_a  1.000\n");
    // QImage is null both when the file does not exist and when it cannot be decoded, so one check
    // covers both.
    EXPECT_FALSE(QImage(directory.filePath("m.png")).isNull());

    const std::string foreign = dir + "/notes.txt";
    store::testing::WriteText(foreign, "hello\n");
    // The refused file comes first on purpose: the file after it is still handled and reported,
    // and yet the exit code is 1. A store that fails during an import behaves differently and ends
    // the import at that file.
    const Ran refused = RunProgram(directory.path(), {"--import", QString::fromStdString(foreign), QString::fromStdString(file)});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_EQ(refused.Out, foreign + ": refused: not one of the program's files (its name is not one the program gives its files)\n" +
                               file + ": already there\n");
}

// One store serves the whole table of queries, so every expected text below follows from the four
// rows written here. A change to one score has to be carried through the alignment, best and
// matrix cases.
TEST(StoreCommand, QueriesPrintPlainTablesAndCsv) {
    QTemporaryDir directory;
    const std::string file = directory.filePath("UpperCase_3.6.5.129_Benchmark_AMD_64.txt").toStdString();
    // Four copies of one algorithm at different alignments. In Bench 1 copy b scores 99 against
    // 90, which gives a spread of (99 - 90) / 90 = 10.0 % and a matrix cell of 99 / 90 = 1.100. In
    // Bench 2 they all score 300, so the spread is 0.0. The three copies at 90 take places 1 to 3
    // in the order of their names, and b comes fourth.
    store::testing::WriteText(file, store::testing::ResultBlock("benchmark", "12/24/26 09:00:00", "AMD Athlon 64",
                                                                {"UpperCase_RTL_GEN_a\t4\t90\t300\t390",
                                                                 "UpperCase_RTL_GEN_b\t8\t99\t300\t399",
                                                                 "UpperCase_RTL_GEN_c\tC\t90\t300\t390",
                                                                 "UpperCase_RTL_GEN_d\t0\t90\t300\t390"}));
    ASSERT_EQ(RunProgram(directory.path(), {"--import", QString::fromStdString(file)}).Code, 0);
    // Outputs are compared byte for byte, padding included. Values the store does not have, such
    // as the clock of this machine, are blanks in the plain table and empty fields in CSV. The
    // last case shows that a query without results still prints its header and ends with 0.
    const struct {
        QStringList parameters;
        std::string out;
    } cases[] = {
        {{"--machines"},
         "machine  processor      logical CPUs  clock MHz  validation runs  benchmark runs  benchmark JSON runs  "
         "rank runs  profile runs  latest run\n"
         "AMD_64   AMD Athlon 64                           0                1               0                    "
         "0          0             2026-12-24T09:00:00\n"},
        {{"--machines", "--csv"},
         "machine,processor,logical CPUs,clock MHz,validation runs,benchmark runs,benchmark JSON runs,rank runs,"
         "profile runs,latest run\r\nAMD_64,AMD Athlon 64,,,0,1,0,0,0,2026-12-24T09:00:00\r\n"},
        {{"--alignment"},
         "machine  algorithm          workload  basis  spread %  noise %  copies differ\n"
         "AMD_64   UpperCase_RTL_GEN  Bench1    score  10.0               unknown\n"
         "AMD_64   UpperCase_RTL_GEN  Bench2    score  0.0                unknown\n"},
        {{"--alignment", "--csv"},
         "machine,algorithm,workload,basis,spread %,noise %,copies differ\r\n"
         "AMD_64,UpperCase_RTL_GEN,Bench1,score,10.0,,unknown\r\nAMD_64,UpperCase_RTL_GEN,Bench2,score,0.0,,unknown\r\n"},
        {{"--best", "--machine", "AMD_64", "--workload", "1"},
         "machine  workload  place  candidate            family  instruction set  figure  basis\n"
         "AMD_64   Bench1    1      UpperCase_RTL_GEN_a  RTL     general          90      score\n"
         "AMD_64   Bench1    2      UpperCase_RTL_GEN_c  RTL     general          90      score\n"
         "AMD_64   Bench1    3      UpperCase_RTL_GEN_d  RTL     general          90      score\n"
         "AMD_64   Bench1    4      UpperCase_RTL_GEN_b  RTL     general          99      score\n"},
        {{"--matrix", "--workload", "1"},
         "candidate            AMD_64\nUpperCase_RTL_GEN_a  1.000\nUpperCase_RTL_GEN_b  1.100\n"
         "UpperCase_RTL_GEN_c  1.000\nUpperCase_RTL_GEN_d  1.000\n"},
        {{"--failures", "--csv"}, "candidate,machine,run date,message\r\n"},
    };
    // The checks in the loop are EXPECTs, so one wrong case does not hide those after it, and the
    // trace names the parameters of the case that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(" ").toStdString());
        const Ran ran = RunProgram(directory.path(), c.parameters);
        EXPECT_EQ(ran.Code, 0) << ran.Err;
        EXPECT_EQ(ran.Out, c.out);
        EXPECT_EQ(ran.Err, "");
    }
    // Whether a machine is known can be told only from the store, so this is a failed query with
    // exit code 1 and not a bad parameter with 2. Standard output stays empty, without even a
    // table header.
    const Ran unknown = RunProgram(directory.path(), {"--best", "--machine", "NOPE"});
    EXPECT_EQ(unknown.Code, 1);
    EXPECT_EQ(unknown.Out, "");
    EXPECT_EQ(unknown.Err, "casewright: The results store \"casewright-results.sqlite\" knows no machine \"NOPE\" "
                           "(--machines lists those it knows)\n");
}

// A profile file imported, --best at a length it measured answers from it; at one it did not,
// the program says so and ends with 1.
TEST(StoreCommand, BestAtALengthAnswersFromTheStoredProfiles) {
    QTemporaryDir directory;
    const std::string file = directory.filePath("UpperCase_3.6.5.129_Profile_AMD_64_20261224-090000.json").toStdString();
    // The figures of a candidate stand in the order of the lengths {0, 64}, and the first three of
    // each are ns/call and the two 95 % bounds. The winner changes with the length: RTL_GEN_a
    // leads at 0 with 2 against 3, VAM_SSE2_6_a at 64 with 10 against 30. An answer that ignored
    // the length would fail one of the two queries.
    store::testing::WriteText(
        file, store::testing::ProfileJson("2026-12-24T09:00:00+01:00", "AMD Athlon 64", {0, 64},
                                          {{"UpperCase_RTL_GEN_a", "4", {store::testing::ProfileFigures{2, 1.5, 2.5, 1},
                                                                         store::testing::ProfileFigures{30, 29, 31, 2}}},
                                           {"UpperCase_VAM_SSE2_6_a", "4", {store::testing::ProfileFigures{3, 2.5, 3.5, 2},
                                                                            store::testing::ProfileFigures{10, 9.5, 10.5, 1}}}}));
    const Ran imported = RunProgram(directory.path(), {"--import", QString::fromStdString(file)});
    EXPECT_EQ(imported.Out, file + ": added 6 entries\n");
    const Ran at64 = RunProgram(directory.path(), {"--best", "--length", "64", "--csv"});
    EXPECT_EQ(at64.Code, 0) << at64.Err;
    EXPECT_EQ(at64.Out, "machine,length,candidate,family,instruction set,ns/call,95 % low,95 % high,tied with,"
                        "profile date,basis\r\n"
                        "AMD_64,64,UpperCase_VAM_SSE2_6_a,VAM,SSE2,10.000,9.500,10.500,,2026-12-24T09:00:00+01:00,profile\r\n");
    // Zero is a measured length and must not be taken for no length given; the value also comes
    // joined with an equals sign here. Just the start of the result line is compared, up to the
    // upper bound.
    const Ran at0 = RunProgram(directory.path(), {"--best", "--length=0", "--machine", "AMD_64"});
    EXPECT_EQ(at0.Code, 0) << at0.Err;
    EXPECT_NE(at0.Out.find("AMD_64   0       UpperCase_RTL_GEN_a  RTL     general          2.000    1.500     2.500"),
              std::string::npos)
        << at0.Out;
    // The length 16 lies inside the accepted range and between the two measured ones, so the
    // parameter itself is good. The program neither interpolates nor takes the nearest length: it
    // prints no table and ends with 1.
    const Ran absent = RunProgram(directory.path(), {"--best", "--length", "16"});
    EXPECT_EQ(absent.Code, 1);
    EXPECT_EQ(absent.Out, "");
    EXPECT_EQ(absent.Err, "casewright: The results store \"casewright-results.sqlite\" holds no length profile that "
                          "measured the length 16\n");
}

// Three files are imported in one run and the second one fails halfway. The test pins down the
// unit of an import: a file is stored whole or not at all, files before it stay stored, and files
// after it are left alone.
TEST(StoreCommand, AStoreThatFailsDuringAnImportSaysSoAndKeepsNothingOfTheFile) {
    QTemporaryDir directory;
    const std::string location = directory.filePath("s.sqlite").toStdString();
    // The store fails on candidate b's verdict: in the second file, after that file's first block.
    store::OpenResultsStore(location)->Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON verdicts WHEN NEW.candidate = 'b (unknown)' "
        "BEGIN SELECT RAISE(ABORT, 'no room'); END;");
    // Writes one block per candidate, so {"a2", "b"} becomes a single file with two blocks. The
    // tag stands where the other files' names have the machine, so each of the three files belongs
    // to a machine of its own.
    const auto write = [&](const std::string& tag, const std::vector<std::string>& candidates) {
        const std::string file = directory.filePath(QString::fromStdString("UpperCase_3.6.5.129_Validation_" + tag + ".txt")).toStdString();
        std::string text;
        for (const std::string& candidate : candidates)
            text += store::testing::ResultBlock("validation", "12/24/26 09:00:00", "AMD", {candidate + "\t4\tPassed"});
        store::testing::WriteText(file, text);
        return QString::fromStdString(file);
    };
    // The order of the import is A, B, C. In B the block of a2 is accepted before the one of b is
    // refused, which leaves something to be undone.
    const QString before = write("A", {"a"}), failing = write("B", {"a2", "b"}), after = write("C", {"c"});
    const Ran ran = RunProgram(directory.path(), {"--store", QString::fromStdString(location), "--import", before,
                                                  failing, after});
    EXPECT_EQ(ran.Code, 1);
    // The line for the first file is on standard output even though the run fails later, while the
    // failing file is reported on standard error alone.
    EXPECT_EQ(ran.Out, before.toStdString() + ": added 1 block\n");
    EXPECT_EQ(ran.Err, "casewright: " + failing.toStdString() + ": Results store \"" + location +
                           "\": a statement failed: no room\n"
                           "casewright: nothing of that file was stored; the files before it were, those after it "
                           "were not tried\n");
    // The program has ended by now, so the test reads what it left in the file. The verdict of a2
    // had been inserted without an error; that it is not there shows that the whole second file
    // was undone.
    auto database = store::OpenResultsStore(location);
    EXPECT_EQ(database->Query("SELECT candidate FROM verdicts"),
              (std::vector<store::SqlRow>{{std::string("a (unknown)")}}));
    // The machine of the second file is gone as well, not just its verdicts, and the third file
    // added none.
    EXPECT_EQ(store::testing::Count(*database, "machines"), 1);
}

// Exit code 2 means that the parameters themselves are wrong, 1 that they are well formed but the
// store cannot be opened. Messages are compared whole, so a change of wording in the program has
// to be repeated here.
TEST(StoreCommand, BadParametersExitWithTwoAndStoresThatCannotBeOpenedWithOne) {
    QTemporaryDir directory;
    // The list is spliced into the messages that name the queries, so its order has to match the
    // order in which the program lists them.
    const std::string queries = "--machines, --best, --failures, --alignment, --matrix";
    // Some pairs differ in one detail. A value after a space or after an equals sign gives the
    // same message. The -1 after --length is read as its value and refused for its range, whereas
    // --machines after --store counts as the next parameter and leaves --store without a value. An
    // import may create its store, so its failure carries the database's own reason; a query
    // reports that there is no such file.
    const struct {
        QStringList parameters;
        int code;
        std::string message;
    } cases[] = {
        {{"--import"}, 2, "casewright: --import needs PATH... (see --help)\n"},
        {{"--best", "--workload", "3"}, 2, "casewright: --workload 3: the workload is 1 or 2\n"},
        {{"--best", "--workload=3"}, 2, "casewright: --workload 3: the workload is 1 or 2\n"},
        {{"--best", "--length", "65537"}, 2, "casewright: --length 65537: the length is a number of bytes from 0 to 65536\n"},
        {{"--best", "--length", "-1"}, 2, "casewright: --length -1: the length is a number of bytes from 0 to 65536\n"},
        {{"--best", "--length", "16x"}, 2, "casewright: --length 16x: the length is a number of bytes from 0 to 65536\n"},
        {{"--best", "--length", "16", "--workload", "1"}, 2,
         "casewright: --best takes --workload or --length, not both (see --help)\n"},
        {{"--matrix", "--length", "16"}, 2, "casewright: --length goes with --best, not with --matrix (see --help)\n"},
        {{"--machines", "--best"}, 2, "casewright: --machines and --best ask for two things at once (see --help)\n"},
        {{"--failures", "--machine", "X"}, 2, "casewright: --machine goes with --best, not with --failures (see --help)\n"},
        {{"--import", "a", "--csv"}, 2, "casewright: --csv goes with " + queries + ", not with --import (see --help)\n"},
        {{"--store"}, 2, "casewright: --store needs FILE|URI (see --help)\n"},
        {{"--store", "--machines"}, 2, "casewright: --store needs FILE|URI (see --help)\n"},
        {{"--store", "s.sqlite"}, 2,
         "casewright: --store goes with --import, " + queries + ", and none of them is given (see --help)\n"},
        {{"--machines", "-v"}, 2, "casewright: --machines and -v ask for two things at once (see --help)\n"},
        {{"--machines", "-x"}, 2, "casewright: unknown parameter -x with --machines (see --help)\n"},
        {{"--machines", "--csv=yes"}, 2, "casewright: --csv takes no value (see --help)\n"},
        {{"--machines", "--memory-manager", "glibc"}, 2,
         "casewright: --memory-manager goes with -v, -b, -c, --rank, --profile, --validate, not with --machines (see --help)\n"},
        {{"--store", "/nonexistent/dir/s.sqlite", "--import", "a"}, 1,
         "casewright: Cannot open the results store \"/nonexistent/dir/s.sqlite\": unable to open database file\n"},
        // A query opens no store that is not there.
        {{"--store", "/nonexistent/dir/s.sqlite", "--machines"}, 1,
         "casewright: Cannot open the results store \"/nonexistent/dir/s.sqlite\": there is no such file\n"},
        {{"--store=/nonexistent/dir/s.sqlite", "--machines"}, 1,
         "casewright: Cannot open the results store \"/nonexistent/dir/s.sqlite\": there is no such file\n"},
        {{"--best"}, 1, "casewright: Cannot open the results store \"casewright-results.sqlite\": there is no such file\n"},
        {{"--store", "mistyped.sqlite", "--failures"}, 1,
         "casewright: Cannot open the results store \"mistyped.sqlite\": there is no such file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(" ").toStdString());
        // The cases run one after another in the same directory and nothing is cleared in between,
        // so the checks after the loop speak for all of them at once.
        const Ran ran = RunProgram(directory.path(), c.parameters);
        EXPECT_EQ(ran.Code, c.code);
        EXPECT_EQ(ran.Err, c.message);
        EXPECT_EQ(ran.Out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(directory.filePath(DefaultStoreFile).toStdString()))
        << "no store is made for parameters that are refused, nor for a query";
    // The same holds for a name given with --store: a mistyped name gives an error and does not
    // leave an empty store behind that a later query would open.
    EXPECT_FALSE(std::filesystem::exists(directory.filePath("mistyped.sqlite").toStdString()));
    const std::string notAStore = directory.filePath("text.sqlite").toStdString();
    // This file exists, so the program gets past the check for the file and fails on its content
    // instead. The test asks just for the exit code and the quoted name, not for the wording of
    // the reason.
    store::testing::WriteText(notAStore, "this is no database, just a text file that is long enough to have a header\n");
    const Ran ran = RunProgram(directory.path(), {"--store", QString::fromStdString(notAStore), "--machines"});
    EXPECT_EQ(ran.Code, 1);
    EXPECT_NE(ran.Err.find("\"" + notAStore + "\""), std::string::npos) << ran.Err;
}

// The matrix picture of a store of two machines, written by the program as PNG and as SVG and
// read back: the PNG's size and the colours of its cells, the SVG's labels.
TEST(StoreCommand, MatrixChartIsWrittenAsPngOrSvg) {
    TestApplication();
    TemporaryDirectory directory, files;
    const std::string store = directory.File("fleet.sqlite");
    // A fatal assertion inside a helper returns from the helper alone. The macro makes the test
    // stop too, so that it does not go on with a store that is half written.
    ASSERT_NO_FATAL_FAILURE(WriteSmallFleetStore(store, files));
    const QString dir = QString::fromStdString(directory.Path().string());
    // The ending .SVG in capitals is deliberate: the format is chosen by the ending without regard
    // to case.
    const std::string png = directory.File("matrix.png"), svg = directory.File("matrix.SVG");

    // Each column is relative to the fastest candidate of its own machine, so RTL_GEN_a has 1.000
    // in both, and figures are not comparable across a row as times. RTL_GEN_b has no figure on
    // AMD_64, which leaves its cell blank rather than zero.
    const Ran drawn = RunProgram(dir, {"--store", QString::fromStdString(store), "--matrix", "--chart",
                                       QString::fromStdString(png)});
    ASSERT_EQ(drawn.Code, 0) << drawn.Err;
    EXPECT_EQ(drawn.Err, "");
    EXPECT_EQ(drawn.Out, "candidate               AMD_64  SSE2_Intel_F6_M158\n"
                         "UpperCase_RTL_GEN_a     1.000   1.000\n"
                         "UpperCase_RTL_GEN_b             1.500\n"
                         "UpperCase_VAM_SSE2_6_a  1.250   3.000\n");
    QImage image;
    // Naming the format makes the load fail if the file held some other kind of picture under a
    // .png name.
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    const store::MachineMatrix bench1 = SmallFleetBench1();
    // The test lays out the expected matrix itself with default options to learn where the cells
    // are, then compares colours there. The picture the program writes therefore has to use the
    // same default layout. The conversion gives the check one known pixel format, whatever the PNG
    // was stored in.
    ExpectCellsColoured(image.convertToFormat(QImage::Format_RGB32), bench1, LayOutMachineMatrix(bench1, {}));

    // Here --csv and --workload are combined with --chart. The table's text is not checked, just
    // the exit code and the picture.
    const Ran bench2 = RunProgram(dir, {"--store", QString::fromStdString(store), "--matrix", "--workload", "2",
                                        "--chart", QString::fromStdString(svg), "--csv"});
    ASSERT_EQ(bench2.Code, 0) << bench2.Err;
    EXPECT_TRUE(QSvgRenderer(QString::fromStdString(svg)).isValid());
    std::map<std::string, int> texts;
    // The map starts a new label at zero, so looking up a text the picture does not contain gives
    // 0 below and fails the comparison with the label's name.
    for (const std::string& text : SvgTexts(svg)) ++texts[text];
    // The labels come from the Bench 1 matrix although the picture shows Bench 2. This works as
    // long as the store has the same candidates and machines for both workloads.
    for (const std::string& label : bench1.Candidates) EXPECT_EQ(texts[label], 2) << label;
    for (const std::string& label : bench1.Machines) EXPECT_EQ(texts[label], 2) << label;
    for (const char* label : {"Machine", "Candidate", "no figure", "100", "200+"}) EXPECT_GE(texts[label], 1) << label;
    // The picture counts in percent where the table prints ratios, so a cell of 1.250 in the table
    // corresponds to 125 here.
    EXPECT_EQ(texts["Bench 2: time per call of each candidate in % of the machine's fastest (100)"], 1);
}

TEST(StoreCommand, AMatrixChartThatCannotBeWrittenSaysWhyAndExitsNonZero) {
    TemporaryDirectory directory, files;
    const std::string store = directory.File("fleet.sqlite"), empty = directory.File("empty.sqlite");
    ASSERT_NO_FATAL_FAILURE(WriteSmallFleetStore(store, files));
    // Opening creates a valid store without results, so the query itself succeeds and the run gets
    // as far as drawing the chart.
    store::OpenResultsStore(empty);
    const std::string missing = directory.File("no/such/dir/m.png");
    // Table tells whether the run still prints the matrix before it fails. A bad ending is a
    // parameter error with code 2. An uncreatable file ends the run early with 1. With the empty
    // store the table comes out first and just the picture fails, also with 1.
    const struct {
        std::string Store, Chart;
        int Code;
        std::string Message;
        bool Table;
    } cases[] = {
        {store, "m.jpg", 2, "casewright: --chart m.jpg: the picture's name must end in .png or .svg\n", false},
        {store, "m", 2, "casewright: --chart m: the picture's name must end in .png or .svg\n", false},
        // Found before the store is read: no table.
        {store, missing, 1, "casewright: Cannot create file \"" + missing + "\". No such file or directory\n", false},
        {empty, "m.png", 1,
         "casewright: Cannot save the chart as \"m.png\": No candidates against machines: the store holds no "
         "Bench 1 figures.\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chart);
        const Ran ran = RunProgram(QString::fromStdString(directory.Path().string()),
                                   {"--store", QString::fromStdString(c.Store), "--matrix", "--chart",
                                    QString::fromStdString(c.Chart)});
        EXPECT_EQ(ran.Code, c.Code);
        EXPECT_EQ(ran.Err, c.Message);
        EXPECT_EQ(!ran.Out.empty(), c.Table) << ran.Out;
        // In the last case m.png is a name that could be written and it is the drawing that fails,
        // so this also shows that no empty or partial picture stays behind.
        EXPECT_FALSE(std::filesystem::exists(directory.File("m.png")));
        EXPECT_FALSE(std::filesystem::exists(directory.File("m.jpg")));
    }
}

// Checks the reading of the command line in the test process, without starting the program or
// touching a store.
TEST(StoreCommand, TheRequestOfACommandLine) {
    for (const char* command : {"--import", "--machines", "--best", "--failures", "--alignment", "--matrix"})
        EXPECT_TRUE(IsStoreCommand(command)) << command;
    // The parameter --store is not a command by itself: it says where the store is, and another
    // parameter has to say what to do with it. That is why giving it alone is refused with exit
    // code 2 above.
    for (const char* command : {"", "--compare", "--rank", "--store", "--help"}) EXPECT_FALSE(IsStoreCommand(command)) << command;
    // The paths of --import end at the next parameter, so the second --store and its value t do
    // not become paths. A repeated --store replaces the earlier value s.
    const StoreRequest request = StoreRequestOf(ReadCommandLine({"--store", "s", "--import", "a", "b", "--store", "t"}));
    EXPECT_EQ(request.Do, StoreRequest::Action::Import);
    EXPECT_EQ(request.Location, "t") << "the last --store counts";
    EXPECT_EQ(request.Paths, (std::vector<std::string>{"a", "b"}));
    // Without --store the location falls back to the default file. The workload arrives as text
    // after an equals sign and is held as the number 2.
    const StoreRequest best = StoreRequestOf(ReadCommandLine({"--best", "--workload=2", "--machine", "AMD_64", "--csv"}));
    EXPECT_EQ(best.Do, StoreRequest::Action::Best);
    EXPECT_EQ(best.Location, DefaultStoreFile);
    EXPECT_EQ(best.Workload, 2);
    EXPECT_EQ(best.Machine, "AMD_64");
    EXPECT_TRUE(best.Csv);
}

}  // namespace
}  // namespace casewright
