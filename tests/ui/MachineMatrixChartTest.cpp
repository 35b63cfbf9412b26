// The picture of candidates against machines under the offscreen platform: cells read back from
// the PNG in their colours, names and tags read back from the SVG's text, the file errors; and
// the chart window's Machines view with a loader of constructed matrices: the picture, Copy,
// the workload, the file dialog, errors; and the view on a screen of 1366x768 at 1.5x.
#include "ui/MachineMatrixChart.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
#include "platform/Error.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/TemporaryFiles.h"
#include "tests/ui/MatrixPictureSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "store/StoreDatabase.h"
#include "ui/ChartWindow.h"
#include "ui/StoreCommand.h"

namespace casewright::testing {
namespace {

using store::MachineMatrix;

const std::string BuildDir = CASEWRIGHT_BINARY_DIR;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A matrix of the table's first `rows` candidates on `columns` machines; the value of a cell
// from `value`, else a spread of values from 1.0 (one per column) to beyond the scale's top.
MachineMatrix MatrixOf(int rows, int columns, const std::string& workload = "Bench1") {
    MachineMatrix matrix;
    matrix.Workload = workload;
    for (int c = 0; c < columns; ++c) {
        matrix.Machines.push_back(c % 3 == 0 ? "SSE2_Intel_F6_M" + std::to_string(140 + c)
                                             : c % 3 == 1 ? "AMD_64_host" + std::to_string(c) : "MMX_" + std::to_string(c));
    }
    for (int r = 0; r < rows; ++r) {
        matrix.Candidates.push_back(CandidateTable()[static_cast<std::size_t>(r % CandidateCount)].Name);
        std::vector<double> line;
        for (int c = 0; c < columns; ++c) {
            line.push_back(r == c % rows ? 1.0 : (r * 7 + c * 3) % 11 == 0 ? NaN : 1.0 + (r * 13 + c * 5) % 40 / 10.0);
        }
        matrix.Relative.push_back(line);
    }
    return matrix;
}

class MachineMatrixChartTest : public ::testing::Test {
protected:
    QApplication& application = TestApplication();
    TemporaryDirectory directory;
};

TEST_F(MachineMatrixChartTest, TheScaleRunsFromTheFastestToTwiceAsSlowAndNamesNoFigureApart) {
    const QColor fastest = RelativeColor(1.0), middle = RelativeColor(1.5), top = RelativeColor(2.0);
    EXPECT_NE(fastest, top);
    EXPECT_LT(fastest.lightness(), middle.lightness());
    EXPECT_LT(middle.lightness(), top.lightness());
    EXPECT_EQ(RelativeColor(7.5), top) << "beyond the top the colour stays the top's";
    EXPECT_EQ(RelativeColor(0.97), fastest) << "below 1.0 (rounding) the fastest's colour";
    EXPECT_EQ(RelativeColor(NaN), NoFigureColor());
    for (double v : {1.0, 1.25, 1.5, 1.75, 2.0}) EXPECT_NE(RelativeColor(v), NoFigureColor()) << v;
}

TEST_F(MachineMatrixChartTest, PngCellsHaveTheColoursOfTheirValuesAndTheSizeGrowsWithTheCounts) {
    MachineMatrix small;
    small.Workload = "Bench2";
    small.Machines = {"SSE2_Intel_F6_M142", "AMD_64", "MMX_Intel_F6_M5", "T"};
    small.Candidates = {"UpperCase_VAM_SSE2_7_a", "UpperCase_RUK_SSE2_1_a", "UpperCase_RTL_IA32_1"};
    small.Relative = {{1.0, 1.5, 2.0, NaN}, {1.25, 1.0, 3.0, 1.0}, {NaN, 1.75, 1.0, 12.5}};
    const std::string png = directory.File("small.png");
    SaveMachineMatrixPicture(small, png);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    ExpectCellsColoured(image.convertToFormat(QImage::Format_RGB32), small, LayOutMachineMatrix(small, {}));

    // Rows grow with the candidates, columns with the machines; each picture holds its cells.
    const MachineMatrix tall = MatrixOf(121, 4), wide = MatrixOf(121, 40);
    const std::string tallPng = directory.File("tall.png"), widePng = BuildDir + "/machine-matrix-121x40.png";
    SaveMachineMatrixPicture(tall, tallPng);
    SaveMachineMatrixPicture(wide, widePng);
    const QImage tallImage(QString::fromStdString(tallPng)), wideImage(QString::fromStdString(widePng));
    EXPECT_GT(tallImage.height(), image.height() + 100 * LayOutMachineMatrix(small, {}).CellHeight);
    EXPECT_GT(wideImage.width(), tallImage.width() + 30 * LayOutMachineMatrix(tall, {}).CellWidth);
    EXPECT_EQ(wideImage.height(), tallImage.height());
    ExpectCellsColoured(wideImage.convertToFormat(QImage::Format_RGB32), wide, LayOutMachineMatrix(wide, {}));
}

TEST_F(MachineMatrixChartTest, SvgNamesEveryCandidateAndMachineTheWorkloadAndTheLegend) {
    const MachineMatrix matrix = MatrixOf(121, 12, "Bench2");
    const std::string svg = directory.File("matrix.SVG");
    SaveMachineMatrixPicture(matrix, svg, {',', 10});
    EXPECT_TRUE(QSvgRenderer(QString::fromStdString(svg)).isValid());
    const std::vector<std::string> texts = SvgTexts(svg);
    std::map<std::string, int> count;
    for (const std::string& text : texts) ++count[text];
    // Names left and right of the rows, tags above and below the columns.
    for (const std::string& name : matrix.Candidates) EXPECT_EQ(count[name], 2) << name;
    for (const std::string& tag : matrix.Machines) EXPECT_EQ(count[tag], 2) << tag;
    for (const char* legend : {"no figure", "100", "150", "200+", "Machine", "Candidate"}) {
        EXPECT_GE(count[legend], 1) << legend;
    }
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.rfind("Bench 2: ", 0) == 0; }),
              1);
    // One value per cell with a figure, a whole number in per cent of the machine's fastest.
    std::size_t figures = 0;
    for (const auto& row : matrix.Relative) figures += std::count_if(row.begin(), row.end(), [](double v) { return !std::isnan(v); });
    std::size_t values = 0;
    for (const std::string& text : texts) {
        values += !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        EXPECT_EQ(text.find(','), std::string::npos) << "no decimals: " << text;
    }
    // Of the legend's five values four are of the same form ("200+" is not).
    EXPECT_EQ(values, figures + 4);
}

TEST_F(MachineMatrixChartTest, LongTagsAreShortenedButNoTwoColumnsReadAlike) {
    const std::string tail = "_buildfarm-rack-b-with-a-very-long-host-name";
    const std::string head = "SSE2_Intel_F6_M158_a_machine_whose_tag_is_very_long_";
    const struct {
        std::vector<std::string> Tags;
        // What each tag as drawn starts with and holds ("" for the whole tag).
        std::vector<std::string> Starts, Holds;
    } cases[] = {
        // Alike in the middle: shortened at the end.
        {{"SSE3_AMD_F25_M33_node07" + tail, "SSE3_AMD_F25_M33_node19" + tail, "SSE2_Intel_F6_M158"},
         {"SSE3_AMD_F25_M33_node07", "SSE3_AMD_F25_M33_node19", ""},
         {"\u2026", "\u2026", ""}},
        // Alike at the start and the end, not far from it: shortened at the start.
        {{head + "07_in_the_rack_b_of_hall", head + "19_in_the_rack_b_of_hall"}, {"\u2026", "\u2026"},
         {"07_in_the_rack_b_of_hall", "19_in_the_rack_b_of_hall"}},
        // Alike in any shortened form: whole.
        {{head + "07" + tail, head + "19" + tail}, {"", ""}, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tags.front());
        MachineMatrix matrix = MatrixOf(2, static_cast<int>(c.Tags.size()));
        matrix.Machines = c.Tags;
        const std::string svg = directory.File("long.svg");
        SaveMachineMatrixPicture(matrix, svg);
        std::map<std::string, int> count;
        for (const std::string& text : SvgTexts(svg)) ++count[text];
        for (std::size_t i = 0; i < c.Tags.size(); ++i) {
            if (c.Starts[i].empty()) {
                EXPECT_EQ(count[c.Tags[i]], 2) << c.Tags[i];
                continue;
            }
            EXPECT_EQ(count[c.Tags[i]], 0) << c.Tags[i] << " is shortened";
            const auto drawn = std::find_if(count.begin(), count.end(), [&](const auto& text) {
                const std::string& t = text.first;
                return text.second == 2 && t.rfind(c.Starts[i], 0) == 0 && t.find(c.Holds[i]) != std::string::npos;
            });
            EXPECT_NE(drawn, count.end()) << c.Tags[i];
        }
    }
}

TEST_F(MachineMatrixChartTest, ABadNameOrNothingToDrawRaisesAnErrorNamingTheFile) {
    const std::string jpg = directory.File("matrix.jpg"), missing = directory.File("missing/matrix.png");
    MachineMatrix none;
    none.Workload = "Bench1";
    const struct {
        MachineMatrix Matrix;
        std::string Path;
        std::string Message;
    } cases[] = {
        {MatrixOf(3, 2), jpg, "Cannot save the chart as \"" + jpg + "\": the name must end in .png or .svg."},
        {MatrixOf(3, 2), missing, "Cannot create file \"" + missing + "\". No such file or directory"},
        {none, directory.File("none.png"),
         "Cannot save the chart as \"" + directory.File("none.png") +
             "\": No candidates against machines: the store holds no Bench 1 figures."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { SaveMachineMatrixPicture(c.Matrix, c.Path); }), c.Message);
        EXPECT_FALSE(std::filesystem::exists(c.Path)) << c.Path;
    }
}

TEST_F(MachineMatrixChartTest, TextHasTheTagsAsHeaderAndEmptyFieldsWithoutAFigure) {
    MachineMatrix matrix;
    matrix.Workload = "Bench1";
    matrix.Machines = {"AMD_64", "T"};
    matrix.Candidates = {"UpperCase_VAM_SSE2_7_a", "UpperCase_RTL_IA32_1"};
    matrix.Relative = {{1.0, NaN}, {2.34567, 1.0}};
    EXPECT_EQ(MachineMatrixText(matrix, ','),
              "Candidate\tAMD_64\tT\nUpperCase_VAM_SSE2_7_a\t1,000\t\nUpperCase_RTL_IA32_1\t2,346\t1,000\n");
    matrix.Machines.clear();
    EXPECT_EQ(MachineMatrixText(matrix, '.'), "");
}

// ---- The Machines view of the chart window ----

class MachinesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.SetStyle({',', 10});
        window.SetMachineMatrixLoader([this](const std::string& location, const std::string& workload) {
            calls.emplace_back(location, workload);
            if (location.find("broken") != std::string::npos) {
                throw Error("Cannot open the results store \"" + location + "\": file is not a database");
            }
            if (location.find("empty") != std::string::npos) {
                MachineMatrix none;
                none.Workload = workload;
                return none;
            }
            return MatrixOf(workload == "Bench2" ? 5 : 4, workload == "Bench2" ? 2 : 3, workload);
        });
    }

    // The painted picture on the Machines page.
    QAbstractScrollArea* Picture() {
        return window.Content(ChartViewKind::Machines)->findChild<QAbstractScrollArea*>("PaintedPicture");
    }
    // What the window shows of it, from its top left corner, `size` large (the window made large
    // enough to show that much).
    QImage Shown(QSize size) {
        window.resize(size + QSize(400, 400));
        QApplication::processEvents();
        const QImage shown = Picture()->viewport()->grab().toImage();
        EXPECT_GE(shown.width(), size.width());
        EXPECT_GE(shown.height(), size.height());
        return shown.copy(QRect(QPoint(0, 0), size)).convertToFormat(QImage::Format_RGB32);
    }

    std::string Copied() {
        QApplication::clipboard()->clear();
        window.CopyData();
        return QApplication::clipboard()->text().toStdString();
    }

    QApplication& application = TestApplication();
    ChartWindow window;
    TemporaryDirectory directory;
    std::vector<std::pair<std::string, std::string>> calls;
};

TEST_F(MachinesViewTest, AStoreShowsItsMatrixWithCopyAndSaveChartInTheChosenWorkload) {
    EXPECT_EQ(window.Note(ChartViewKind::Machines), "Open a results store to see candidates against machines.");
    EXPECT_EQ(Picture(), nullptr);
    const std::string store = directory.File("fleet.sqlite");
    ASSERT_TRUE(window.OpenStore(store)) << window.Note(ChartViewKind::Machines).toStdString();
    EXPECT_EQ(calls, (decltype(calls){{store, "Bench1"}}));
    EXPECT_EQ(window.CurrentView(), ChartViewKind::Machines);
    EXPECT_EQ(window.StatusText().toStdString(), "Candidates against machines of " + store);
    auto* workload = window.findChild<QComboBox*>("MachinesWorkloadBox");
    ASSERT_NE(workload, nullptr);
    auto* windowWorkload = window.findChild<QComboBox*>("WorkloadBox");
    ASSERT_NE(windowWorkload, nullptr);
    EXPECT_FALSE(windowWorkload->isEnabled()) << "the window's own workload applies to no store";
    EXPECT_FALSE(windowWorkload->isVisibleTo(&window)) << "one workload selector in view";

    // The page draws what a saved picture draws.
    const MachineMatrix bench1 = MatrixOf(4, 3, "Bench1");
    ASSERT_NE(Picture(), nullptr);
    const MachineMatrixLayout layout = LayOutMachineMatrix(bench1, {',', 10});
    ExpectCellsColoured(Shown(layout.Size), bench1, layout);
    const std::string png = directory.File("machines.png");
    window.SaveChart(png);
    ExpectCellsColoured(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32), bench1, layout);
    EXPECT_EQ(Copied(), MachineMatrixText(bench1, ','));
    EXPECT_EQ(Copied().rfind("Candidate\tSSE2_Intel_F6_M140\tAMD_64_host1\tMMX_2\n", 0), 0u);

    // Another workload is read again from the same store.
    workload->setCurrentIndex(1);
    EXPECT_EQ(window.MachinesWorkload(), ChartWorkload::Bench2);
    EXPECT_EQ(calls.back(), std::make_pair(store, std::string("Bench2")));
    EXPECT_EQ(Copied(), MachineMatrixText(MatrixOf(5, 2, "Bench2"), ','));
    const MachineMatrix bench2 = MatrixOf(5, 2, "Bench2");
    const MachineMatrixLayout layout2 = LayOutMachineMatrix(bench2, {',', 10});
    ExpectCellsColoured(Shown(layout2.Size), bench2, layout2);

    window.ShowView(ChartViewKind::Candidates);
    EXPECT_TRUE(windowWorkload->isEnabled());
    EXPECT_TRUE(windowWorkload->isVisibleTo(&window));
}

TEST_F(MachinesViewTest, LoaderErrorsAndEmptyStoresShowTheirMessageAndLeaveNoPicture) {
    ASSERT_TRUE(window.OpenStore(directory.File("fleet.sqlite")));
    const std::string broken = directory.File("broken.sqlite");
    const std::string message = "Cannot open the results store \"" + broken + "\": file is not a database";
    window.ShowView(ChartViewKind::Candidates);
    EXPECT_FALSE(window.OpenStore(broken));
    EXPECT_EQ(window.CurrentView(), ChartViewKind::Machines);
    EXPECT_EQ(window.Note(ChartViewKind::Machines).toStdString(), message);
    EXPECT_EQ(window.StatusText().toStdString(), message);
    EXPECT_EQ(Picture(), nullptr);
    EXPECT_EQ(window.ViewText(), "");
    EXPECT_EQ(ErrorOf([&] { window.SaveChart(directory.File("x.png")); }), "The view shows no chart to save.");
    // The other views keep their texts.
    EXPECT_EQ(window.Note(ChartViewKind::Candidates).toStdString().rfind("No results yet", 0), 0u);

    // A failed store is not read again for another workload.
    const std::size_t before = calls.size();
    window.SetMachinesWorkload(ChartWorkload::Bench2);
    EXPECT_EQ(calls.size(), before);

    EXPECT_TRUE(window.OpenStore(directory.File("empty.sqlite")));
    EXPECT_EQ(Picture(), nullptr);
    EXPECT_EQ(window.Note(ChartViewKind::Machines), "No candidates against machines: the store holds no Bench 2 figures.");
    EXPECT_EQ(window.ViewText(), "");
}

TEST_F(MachinesViewTest, APasswordInAServerLocationIsNotShown) {
    for (const char* location : {"postgresql://ann:s3cret@db.example:5433/results",
                                 "postgresql://db.example/results?user=ann&password=s3cret&sslmode=require"}) {
        ASSERT_TRUE(window.OpenStore(location));
        EXPECT_EQ(calls.back().first, location) << "the loader gets the whole location";
        const std::string status = window.StatusText().toStdString();
        EXPECT_EQ(status.find("s3cret"), std::string::npos) << status;
        EXPECT_NE(status.find("db.example"), std::string::npos) << status;
    }
}

TEST_F(MachinesViewTest, OpenStoreChoosesAFileAndTheLocationFieldOpensWhatIsTyped) {
    const std::string store = directory.File("lab.sqlite");
    WriteBytes(store, "");
    window.show();
    {
        const auto answer = WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->nameFilters().front().contains("*.sqlite"));
            // Typed into the name field, as a user would (selectFile leaves a focused field as it is).
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(store));
            static_cast<QDialog*>(dialog)->accept();
        });
        window.findChild<QPushButton*>("OpenStoreButton")->click();
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(std::filesystem::path(calls.back().first), std::filesystem::path(store));
    EXPECT_NE(Picture(), nullptr);

    auto* field = window.findChild<QLineEdit*>("StoreLocationEdit");
    ASSERT_NE(field, nullptr);
    field->setText("postgresql:///results?host=/tmp/socket");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(calls.back(), std::make_pair(std::string("postgresql:///results?host=/tmp/socket"), std::string("Bench1")));
    window.close();
}

// ---- The Machines view of a real store, read by the window's own loader ----

class MachinesViewOfAStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WriteSmallFleetStore(store, files));
        window.SetStyle({'.', 10});
    }
    QAbstractScrollArea* Picture() {
        return window.Content(ChartViewKind::Machines)->findChild<QAbstractScrollArea*>("PaintedPicture");
    }

    QApplication& application = TestApplication();
    TemporaryDirectory directory, files;
    const std::string store = directory.File("fleet.sqlite");
    ChartWindow window;
};

TEST_F(MachinesViewOfAStoreTest, TheStoresMatrixIsDrawnForEitherWorkload) {
    ASSERT_TRUE(window.OpenStore(store)) << window.Note(ChartViewKind::Machines).toStdString();
    const MachineMatrix bench1 = SmallFleetBench1();
    EXPECT_EQ(window.ViewText(), MachineMatrixText(bench1, '.'));
    ASSERT_NE(Picture(), nullptr);
    const MachineMatrixLayout layout = LayOutMachineMatrix(bench1, {'.', 10});
    window.resize(layout.Size + QSize(400, 400));
    QApplication::processEvents();
    const QImage shown = Picture()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ExpectCellsColoured(shown.copy(QRect(QPoint(0, 0), layout.Size)), bench1, layout);

    window.SetMachinesWorkload(ChartWorkload::Bench2);
    EXPECT_EQ(window.ViewText(), "Candidate\tAMD_64\tSSE2_Intel_F6_M158\n"
                                 "UpperCase_RTL_GEN_a\t1.000\t1.000\n"
                                 "UpperCase_RTL_GEN_b\t\t1.000\n"
                                 "UpperCase_VAM_SSE2_6_a\t1.000\t1.000\n");
}

TEST_F(MachinesViewOfAStoreTest, WhatIsNoStoreShowsWhyAndIsLeftAsItWas) {
    const std::string missing = directory.File("missing.sqlite"), text = directory.File("notes.sqlite"),
                      other = directory.File("other.sqlite");
    WriteBytes(text, "this is no database, just a text file that is long enough to have a header\n");
    {
        const std::unique_ptr<store::Database> database = store::OpenStore(other);
        database->Execute("CREATE TABLE notes (line TEXT)");
    }
    const auto otherTables = [&] {
        return store::OpenStore(other)->Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    };
    const auto before = otherTables();
    const struct {
        std::string Location, Message;
    } cases[] = {
        {missing, "Cannot open the results store \"" + missing + "\": there is no such file"},
        {text, "Results store \"" + text + "\": file is not a database"},
        {other, "Cannot open the results store \"" + other +
                    "\": it is not a results store (import files into it with --import first)"},
        {directory.Path().string(), "Cannot open the results store \"" + directory.Path().string() +
                                        "\": it is not a file"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window.OpenStore(store));
        EXPECT_FALSE(window.OpenStore(c.Location)) << c.Location;
        EXPECT_EQ(window.Note(ChartViewKind::Machines).toStdString(), c.Message);
        EXPECT_EQ(window.StatusText().toStdString(), c.Message);
        EXPECT_EQ(Picture(), nullptr) << c.Location;
        EXPECT_EQ(window.ViewText(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing store is not created";
    EXPECT_EQ(otherTables(), before) << "another database is not given the store's tables";
    EXPECT_EQ(ReadBytes(text), "this is no database, just a text file that is long enough to have a header\n");
}

TEST_F(MachinesViewOfAStoreTest, TheDefaultStoreOfTheCurrentDirectoryOpensWhenTheViewIsFirstShown) {
    const QString before = QDir::currentPath();
    struct Back {
        QString Path;
        ~Back() { QDir::setCurrent(Path); }
    } back{before};
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "with the default store" : "without it");
        TemporaryDirectory here;
        const std::string path = here.File("casewright-results.sqlite");
        if (present) std::filesystem::copy_file(store, path);
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(here.Path().string())));
        ChartWindow fresh;
        fresh.SetStyle({'.', 10});
        auto* field = fresh.findChild<QLineEdit*>("StoreLocationEdit");
        ASSERT_NE(field, nullptr);
        // The field names the default store whether or not it is there yet.
        EXPECT_EQ(field->text().toStdString(), path);
        EXPECT_EQ(fresh.ViewText(), "") << "nothing is read before the view is shown";
        fresh.ShowView(ChartViewKind::Machines);
        EXPECT_EQ(fresh.CurrentView(), ChartViewKind::Machines);
        if (present) {
            EXPECT_EQ(fresh.StatusText().toStdString(), "Candidates against machines of " + path);
            EXPECT_EQ(fresh.ViewText(), MachineMatrixText(SmallFleetBench1(), '.'));
        } else {
            EXPECT_EQ(fresh.Note(ChartViewKind::Machines).toStdString(),
                      "No results store here yet: " + path +
                          " does not exist. Import result files into it with casewright --import FILE..., or open "
                          "another store.");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

// ---- On a screen: a real store of 121 candidates on 30 machines at 1.5x ----

constexpr const char* OnScreenVariable = "CASEWRIGHT_MACHINES_VIEW_ON_SCREEN";

// A store of every candidate on `machines` machines, one Benchmark JSON file each, tagged as
// the program tags machines (instruction set, vendor, family, model), a few candidates without
// figures.
void WriteFleetStore(const std::string& path, const TemporaryDirectory& files, int machines) {
    using namespace store::testing;
    const char* const kinds[] = {"SSE2_Intel_F6_M", "SSE3_AMD_F25_M", "MMX_Intel_F5_M", "SSE4_2_Intel_F6_M"};
    for (int m = 0; m < machines; ++m) {
        const std::string tag = std::string(kinds[m % 4]) + std::to_string(m % 3 == 0 ? 100 + m : m);
        std::vector<CandidateResult> candidates;
        for (int c = 0; c < CandidateCount; ++c) {
            const CandidateRow& row = CandidateTable()[static_cast<std::size_t>(c)];
            if ((c * 7 + m * 3) % 37 == 0) continue;
            const std::string copy = row.Copy;
            const std::string digit = copy == "_a" ? "4" : copy == "_b" ? "8" : copy == "_c" ? "C" : copy == "_d" ? "0" : "8";
            const double ns = 10.0 + (c * 13 + m * 5) % 29 + (c % 4) * 0.4;
            candidates.push_back(Candidate(row.Name, digit, ns, ns * 2.5 - m % 3));
        }
        WriteText(files.File("UpperCase_3.6.5.129_Benchmark_" + tag + "_20261224-1200" + (m < 10 ? "0" : "") +
                             std::to_string(m) + ".json"),
                  BenchmarkJson("2026-12-24T12:00:00+01:00", "CPU " + std::to_string(m), std::move(candidates)));
    }
    const std::unique_ptr<store::Database> database = store::OpenResultsStore(path);
    for (const store::ImportReport& report : store::ImportPaths(*database, {files.Path().string()})) {
        ASSERT_EQ(report.Outcome, store::ImportOutcome::Added) << report.Text();
    }
}

// Where two images of one size differ first ("" when they do not), for a failure's message.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return "first at " + std::to_string(x) + "," + std::to_string(y) + " of " + std::to_string(a.width()) +
                       "x" + std::to_string(a.height());
            }
        }
    }
    return "";
}

// In a process of its own (scaling is read when the application starts): on an offscreen
// screen of 1366x768 at 1.5x, or on the X display CASEWRIGHT_FIT_DISPLAY names (for instance
// Xvfb with openbox) as it is. The window opens the default store of its current directory
// when the view is shown; the Machines bar lies whole inside the window, the window inside the
// screen, the picture scrolls both ways and its rows are a line of the font apart.
// Screenshots: machines-view-*.png in the build directory (on X also of the whole screen).
TEST(MachinesViewOnScreen, ARealStoreOfManyCandidatesAndMachinesScrollsWithTheControlsInTheWindow) {
    if (!std::getenv(OnScreenVariable)) {
        RunCurrentTestInChild({{OnScreenVariable, "1"}});
        return;
    }
    TemporaryDirectory directory, files;
    const std::string config = directory.File("screen.json");
    WriteBytes(config, "{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, "
                       "\"width\": 1366, \"height\": 768, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    const bool onX = std::getenv("CASEWRIGHT_FIT_DISPLAY") != nullptr;
    if (!std::getenv("QT_FONT_DPI")) qputenv("QT_SCALE_FACTOR", "1.5");
    if (onX) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", std::getenv("CASEWRIGHT_FIT_DISPLAY"));
    } else {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    }
    int argc = 1;
    char name[] = "casewright-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    StartModules();
    ASSERT_NO_FATAL_FAILURE(WriteFleetStore(directory.File("casewright-results.sqlite"), files, 30));
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(directory.Path().string())));

    // Runs the events until `done` holds, at most 30 seconds; false when it never did.
    const auto settle = [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); };
    const auto shoot = [&](QWidget& window, const std::string& name) {
        window.grab().save(QString::fromStdString(BuildDir + "/machines-view-" + name + ".png"));
        if (onX) {
            // Painted and sent to the server before the screen is read back on the same connection.
            window.repaint();
            window.screen()->grabWindow(0).save(QString::fromStdString(BuildDir + "/machines-view-" + name + "-screen.png"));
        }
    };
    ChartWindow window;
    window.SetStyle({'.', QApplication::font().pointSize()});
    window.show();
    // Shown, and framed inside the screen (the offscreen screen gives frames too).
    EXPECT_TRUE(settle([&] {
        return window.isVisible() && window.frameGeometry().height() > window.height() &&
               window.screen()->availableGeometry().contains(window.frameGeometry());
    })) << "not framed inside the screen";
    shoot(window, "empty");
    window.ShowView(ChartViewKind::Machines);
    const auto drawn = [&] {
        auto* picture = window.Content(ChartViewKind::Machines)->findChild<QAbstractScrollArea*>("PaintedPicture");
        return window.StatusText().startsWith("Candidates against machines of ") && picture && picture->isVisible() &&
               picture->verticalScrollBar()->maximum() > 0;
    };
    settle(drawn);
    ASSERT_TRUE(window.StatusText().startsWith("Candidates against machines of ")) << window.StatusText().toStdString();
    const MachineMatrix matrix = ReadStoreMatrix("casewright-results.sqlite", "Bench1");
    ASSERT_EQ(matrix.Candidates.size(), std::size_t{CandidateCount});
    ASSERT_EQ(matrix.Machines.size(), 30u);

    for (const char* control : {"StoreLocationEdit", "OpenStoreButton", "MachinesWorkloadBox"}) {
        auto* widget = window.findChild<QWidget*>(control);
        ASSERT_NE(widget, nullptr) << control;
        EXPECT_TRUE(widget->isVisible()) << control;
        const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << control;
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << control;
    }
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()))
        << "frame " << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    // The page itself does not scroll: the picture does, below the controls.
    auto* page = qobject_cast<QScrollArea*>(window.Content(ChartViewKind::Machines)->parentWidget()->parentWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    auto* view = window.Content(ChartViewKind::Machines)->findChild<QAbstractScrollArea*>("PaintedPicture");
    ASSERT_NE(view, nullptr);
    QScrollBar* down = view->verticalScrollBar();
    QScrollBar* across = view->horizontalScrollBar();
    EXPECT_GT(down->maximum(), 0);
    EXPECT_GT(across->maximum(), 0) << "30 machines are wider than the window";
    const ChartStyle style{'.', QApplication::font().pointSize()};
    const MachineMatrixLayout layout = LayOutMachineMatrix(matrix, style);
    EXPECT_GE(layout.CellHeight, window.fontMetrics().height());
    EXPECT_GE(layout.CellWidth, window.fontMetrics().height()) << "room for an upright tag";
    shoot(window, "top");

    // Scrolled down, the title, legend and tags stay; scrolled across, the names and the title.
    // The parts are compared a pixel inside their edges (a scaled edge takes from both sides).
    const PaintedPicture picture = *MachineMatrixCharts(matrix, style).Painted;
    const auto shown = [&](int left, int top, int right, int bottom) {
        const QImage image = view->viewport()->grab().toImage();
        const double scale = image.devicePixelRatio();
        return image.copy(QRect(QPointF((left + 1) * scale, (top + 1) * scale).toPoint(),
                                QPointF((right - 1) * scale, (bottom - 1) * scale).toPoint()));
    };
    const int width = view->viewport()->width(), height = view->viewport()->height();
    ASSERT_LT(3 * picture.FrozenTop, 2 * height) << "the headings leave room for rows";
    const PaintedPicture& p = picture;
    const QImage headings = shown(0, 0, width, p.FrozenTop), rows = shown(0, p.FrozenTop, width, height);
    down->setValue(down->maximum() / 2);
    settle([&] { return shown(0, p.FrozenTop, width, height) != rows; });
    EXPECT_EQ(FirstDifference(shown(0, 0, width, p.FrozenTop), headings), "");
    EXPECT_NE(shown(0, p.FrozenTop, width, height), rows);
    const QImage names = shown(0, p.FrozenTop, p.FrozenLeft, height), title = shown(0, 0, width, p.StillTop);
    const QImage tags = shown(p.FrozenLeft, p.StillTop, width, p.FrozenTop);
    across->setValue(across->maximum());
    settle([&] { return shown(p.FrozenLeft, p.StillTop, width, p.FrozenTop) != tags; });
    EXPECT_EQ(FirstDifference(shown(0, p.FrozenTop, p.FrozenLeft, height), names), "");
    EXPECT_EQ(FirstDifference(shown(0, 0, width, p.StillTop), title), "");
    EXPECT_NE(shown(p.FrozenLeft, p.StillTop, width, p.FrozenTop), tags);
    shoot(window, "middle");
    // A cell's tooltip names the cell under the pointer, scrolled or not.
    const int row = down->value() / layout.CellHeight + 3, column = across->value() / layout.CellWidth + 2;
    const QRect cell = layout.Cell(row, column);
    const QPoint at = cell.center() - QPoint(across->value(), down->value());
    ASSERT_GT(at.x(), picture.FrozenLeft);
    ASSERT_GT(at.y(), picture.FrozenTop);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.startsWith(QString::fromStdString(matrix.Candidates[static_cast<std::size_t>(row)]) + "\non " +
                               QString::fromStdString(matrix.Machines[static_cast<std::size_t>(column)])))
        << tip.toStdString();
}

}  // namespace
}  // namespace casewright::testing
