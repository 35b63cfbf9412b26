// The chart window's Profile view through the real window under the offscreen platform: a
// profile file opened shows a line and a band per member against a logarithmic length axis, the
// table below with the fastest per length marked and the tie groups, the crossovers; Copy gives
// every length; Save Chart writes PNG and SVG; a file that is no profile says so; shown the first
// time, the view opens the newest profile file of this machine in the current directory.
#include "ui/ChartWindow.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>

#include <filesystem>

#include "results/ChartProfile.h"
#include "results/ProfileReport.h"
#include "tests/results/ChartFixture.h"
#include "tests/support/TemporaryFiles.h"
#include "tests/ui/ProfileFixture.h"
#include "tests/ui/UiTestSupport.h"

namespace casewright::testing {
namespace {

const std::string BuildDir = CASEWRIGHT_BINARY_DIR;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

class ProfileViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window.SetStyle({'.', 10});
        WriteBenchmarkJson(file, ProfileFixture());
    }

    QApplication& application = TestApplication();  // before any widget
    ChartWindow window;
    TemporaryDirectory directory;
    const std::string file = directory.File("UpperCase_3.6.5.129_Profile_SSE2_Test_20270104-120000.json");
};

TEST_F(ProfileViewWindow, TheFileShowsALineAndABandPerMemberItsTableAndItsCrossovers) {
    window.show();
    ASSERT_TRUE(window.OpenProfile(file)) << window.Note(ChartViewKind::Profile).toStdString();
    EXPECT_EQ(window.CurrentView(), ChartViewKind::Profile);
    const QList<QChart*> charts = window.Charts(ChartViewKind::Profile);
    ASSERT_EQ(charts.size(), 1);
    QStringList lines;
    int bands = 0;
    for (QAbstractSeries* series : charts[0]->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            lines << line->name();
            // A point per length, at its place on the length axis, the member's time per call.
            ASSERT_EQ(line->count(), static_cast<int>(ProfileFixtureLengths.size())) << line->name().toStdString();
            const std::size_t m = static_cast<std::size_t>(lines.size() - 1);
            for (int i = 0; i < line->count(); ++i) {
                const int length = ProfileFixtureLengths[static_cast<std::size_t>(i)];
                EXPECT_DOUBLE_EQ(line->at(i).x(), ProfileAxisPosition(length));
                EXPECT_DOUBLE_EQ(line->at(i).y(), ProfileFixtureNs(m, length));
            }
        }
        if (auto* band = qobject_cast<QAreaSeries*>(series)) {
            ++bands;
            ASSERT_NE(band->upperSeries(), nullptr);
            ASSERT_NE(band->lowerSeries(), nullptr);
            EXPECT_DOUBLE_EQ(band->upperSeries()->at(0).y() / band->lowerSeries()->at(0).y(), 1.1 / 0.9);
        }
    }
    EXPECT_EQ(lines, (QStringList{"UpperCase_RUK_SSE2_2_c", "UpperCase_VAM_SSE2_6_a", "UpperCase_CW_AVX2_1_a"}));
    EXPECT_EQ(bands, 3);
    // Both axes logarithmic: the length axis labelled from 0 to 4096.
    auto* lengths = qobject_cast<QCategoryAxis*>(charts[0]->axes(Qt::Horizontal).value(0));
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(lengths->categoriesLabels().value(0), "0");
    EXPECT_EQ(lengths->categoriesLabels().back(), "4096");
    EXPECT_NE(qobject_cast<QLogValueAxis*>(charts[0]->axes(Qt::Vertical).value(0)), nullptr);

    // The table: a row per length, the fastest's cell marked, the groups by the members' keys.
    QTableWidget* table = window.ProfileTableWidget();
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(table->rowCount(), static_cast<int>(ProfileFixtureLengths.size()));
    ASSERT_EQ(table->columnCount(), 6);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "A UpperCase_RUK_SSE2_2_c");
    const struct {
        int Row;
        int FastestColumn;
        QString Cell, Fastest, Groups;
    } rows[] = {{0, 1, "2.000 [1.800-2.200] *", "UpperCase_RUK_SSE2_2_c", "A | B | C"},
                {2, 1, "3.600 [3.240-3.960] *", "UpperCase_RUK_SSE2_2_c", "A B | C"},
                {3, 1, "5.000 [4.500-5.500] *", "UpperCase_RUK_SSE2_2_c", "A | C | B"},
                {4, 3, "4.160 [3.744-4.576] *", "UpperCase_CW_AVX2_1_a", "C | A | B"},
                {6, 3, "44.960 [40.464-49.456] *", "UpperCase_CW_AVX2_1_a", "C | A | B"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Row);
        EXPECT_EQ(table->item(r.Row, 0)->text().toInt(), ProfileFixtureLengths[static_cast<std::size_t>(r.Row)]);
        EXPECT_EQ(table->item(r.Row, r.FastestColumn)->text(), r.Cell);
        EXPECT_TRUE(table->item(r.Row, r.FastestColumn)->font().bold());
        for (int column = 1; column <= 3; ++column)
            if (column != r.FastestColumn) {
                EXPECT_FALSE(table->item(r.Row, column)->text().endsWith(" *"));
                EXPECT_FALSE(table->item(r.Row, column)->font().bold());
            }
        EXPECT_EQ(table->item(r.Row, 4)->text(), r.Fastest);
        EXPECT_EQ(table->item(r.Row, 5)->text(), r.Groups);
    }
    // The crossovers below the chart, as the profile's report says them.
    const QString note = window.Note(ChartViewKind::Profile);
    EXPECT_TRUE(note.contains(QString::fromStdString(ProfileCrossoverText(ProfileFixture().Profile)))) << note.toStdString();
    EXPECT_TRUE(note.contains("UpperCase_RUK_SSE2_2_c is fastest up to 15 bytes, UpperCase_CW_AVX2_1_a from 16"))
        << note.toStdString();

    // Copy: a line per length with every member's time and interval, then the crossovers.
    QApplication::clipboard()->clear();
    window.findChild<QPushButton*>("CopyButton")->click();
    const std::vector<std::string> copied = LinesOf(QApplication::clipboard()->text().toStdString());
    ASSERT_EQ(copied.size(), ProfileFixtureLengths.size() + 2);
    EXPECT_EQ(copied[0], "length\tUpperCase_RUK_SSE2_2_c ns/call\tUpperCase_RUK_SSE2_2_c 95 % low\t"
                         "UpperCase_RUK_SSE2_2_c 95 % high\tUpperCase_VAM_SSE2_6_a ns/call\tUpperCase_VAM_SSE2_6_a 95 % low\t"
                         "UpperCase_VAM_SSE2_6_a 95 % high\tUpperCase_CW_AVX2_1_a ns/call\tUpperCase_CW_AVX2_1_a 95 % low\t"
                         "UpperCase_CW_AVX2_1_a 95 % high\tfastest\tgroups");
    for (std::size_t i = 0; i < ProfileFixtureLengths.size(); ++i)
        EXPECT_EQ(copied[i + 1].substr(0, copied[i + 1].find('\t')), std::to_string(ProfileFixtureLengths[i]));
    EXPECT_EQ(copied[5], "16\t5.200\t4.680\t5.720\t7.800\t7.020\t8.580\t4.160\t3.744\t4.576\tUpperCase_CW_AVX2_1_a\tC | A | B");
    EXPECT_EQ(copied.back(), ProfileCrossoverText(ProfileFixture().Profile));
    EXPECT_EQ(window.StatusText(), "The Profile data are on the clipboard.");

    // Save Chart: the picture at the chart's own size with the crossovers below it.
    const std::string png = BuildDir + "/profile-view.png";
    const std::string svg = BuildDir + "/profile-view.svg";
    std::filesystem::remove(png);
    std::filesystem::remove(svg);
    window.SaveChart(png);
    window.SaveChart(svg);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    EXPECT_GE(image.width(), 1000);
    EXPECT_GT(image.height(), static_cast<int>(charts[0]->size().height()) / 2);
    QSvgRenderer renderer(QString::fromStdString(svg));
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBoxF().width(), image.width());
    window.close();
}

TEST_F(ProfileViewWindow, AFileThatIsNoProfileSaysSoAndLeavesNoChart) {
    const std::string benchmark = directory.File("UpperCase_3.6.5.129_Benchmark_SSE2_Test_20270104-120000.json");
    WriteBenchmarkJson(benchmark, ChartRunFixture());
    ASSERT_TRUE(window.OpenProfile(file));
    EXPECT_FALSE(window.OpenProfile(benchmark));
    EXPECT_TRUE(window.Charts(ChartViewKind::Profile).empty());
    EXPECT_FALSE(window.ProfileTableWidget()->isVisibleTo(&window));
    EXPECT_EQ(window.Note(ChartViewKind::Profile).toStdString(),
              benchmark + " is no length profile's file: a benchmark run wrote it (casewright --profile SET writes one)");
    EXPECT_EQ(window.ViewText(), "");
    EXPECT_FALSE(window.OpenProfile(directory.File("missing.json")));
    EXPECT_TRUE(window.Note(ChartViewKind::Profile).contains("missing.json"));
}

// Shown the first time, the view opens the newest profile file of this machine's tag in the
// current directory; another machine's newer file is passed over.
TEST_F(ProfileViewWindow, TheNewestProfileOfThisMachineOpensOnFirstShow) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(directory.Path().string())));
    RunResults older = ProfileFixture();
    older.Profile.Members.pop_back();
    WriteBenchmarkJson(directory.File("UpperCase_3.6.5.129_Profile_SSE2_Test_20270103-090000.json"), older);
    WriteBenchmarkJson(directory.File("UpperCase_3.6.5.129_Profile_SSE2_Other_20270105-090000.json"), older);
    window.SetBenchmarkFileName("UpperCase_3.6.5.129_Benchmark_SSE2_Test.txt");
    window.show();
    window.ShowView(ChartViewKind::Profile);
    QDir::setCurrent(before);
    ASSERT_EQ(window.Charts(ChartViewKind::Profile).size(), 1) << window.Note(ChartViewKind::Profile).toStdString();
    EXPECT_EQ(window.StatusText().toStdString(), "Length profile of " + file);
    EXPECT_EQ(window.ProfileTableWidget()->columnCount(), 6) << "the newest: three members";
    window.close();
}

}  // namespace
}  // namespace casewright::testing
