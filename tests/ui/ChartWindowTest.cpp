// The chart window with its real Qt Charts under the offscreen platform: each view built from a
// small fixed result set and checked on its series, points, axes, order and colours; the
// pictures written into the build directory; files that hold no results; Copy and Save Chart.
#include "ui/ChartWindow.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QClipboard>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSvgRenderer>
#include <QValueAxis>

#include <sys/wait.h>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QHeaderView>
#include <QTableWidget>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "app/Modules.h"
#include "candidates/CandidateTable.h"
#include "tests/results/ChartFixture.h"
#include "tests/form/FormFixture.h"
#include "tests/ui/ProfileFixture.h"
#include "tests/ui/UiTestSupport.h"

namespace casewright::testing {
namespace {

// The build passes this directory in as a macro, and paths are made by appending "/name". Pictures
// go here to be looked at, while files that serve one test alone go to the fixture's temporary
// directory.
const std::string BuildDir = CASEWRIGHT_BINARY_DIR;

// Returns the first series of type T in the chart's order, and with a name given, the first that
// also bears that name. qobject_cast tells the types apart: a scatter series is no QLineSeries, so
// asking for a line skips the markers. The result is null when nothing matches, and the chart
// stays the owner.
template <typename T>
T* SeriesOf(QChart* chart, const char* name = nullptr) {
    for (QAbstractSeries* s : chart->series()) {
        if (auto* typed = qobject_cast<T*>(s); typed && (!name || s->name() == name)) return typed;
    }
    return nullptr;
}

// The bars are horizontal, so the categories lie on the vertical axis. Null means either that the
// chart has no vertical axis or that its first one is of another type.
QBarCategoryAxis* CategoriesOf(QChart* chart) {
    const auto axes = chart->axes(Qt::Vertical);
    return axes.empty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.front());
}

// The counterpart of CategoriesOf: lengths of horizontal bars are read on the horizontal axis.
// Null has the same two meanings, no such axis or one of another type.
QValueAxis* ValuesOf(QChart* chart) {
    const auto axes = chart->axes(Qt::Horizontal);
    return axes.empty() ? nullptr : qobject_cast<QValueAxis*>(axes.front());
}

// Keys the bar sets by label, so the order of the parts is lost here and must be checked on
// barSets() itself. Looking up an absent label with [] inserts a null pointer, so a test that
// counts the sets has to do so before its first lookup.
std::map<QString, QBarSet*> SetsOf(QAbstractBarSeries* series) {
    std::map<QString, QBarSet*> sets;
    for (QBarSet* set : series->barSets()) sets[set->label()] = set;
    return sets;
}

// The categories from the top of the chart down.
QStringList TopDown(QBarCategoryAxis* axis) {
    // Qt Charts puts category 0 at the bottom of a vertical axis. Reversing the list gives reading
    // order: with eight categories, index 7 is the top row and comes first here. Values of a bar
    // set keep the axis's own index, counted from the bottom.
    QStringList names = axis->categories();
    std::reverse(names.begin(), names.end());
    return names;
}

// The leftmost column with dark pixels between the rows top and bottom: where the widest
// category label begins. Qt Charts shortens labels without room to "...", which begins near
// the bars.
int LeftmostInk(const QImage& image, int top, int bottom) {
    // Starting at the width means that a range without dark pixels returns the width, which fails
    // a check for a small value.
    int left = image.width();
    for (int y = top; y < bottom; ++y) {
        // The search of a row stops at the best column so far, since a dark pixel further right
        // could not change the result.
        for (int x = 0; x < left; ++x) {
            // Lightness runs from 0 to 255, so 128 splits dark text from a light background and
            // leaves out pale edges and grid lines.
            if (image.pixelColor(x, y).lightness() < 128) {
                left = x;
                break;
            }
        }
    }
    return left;
}

// Gives every test a window of its own. The order of the members matters, because C++ initialises
// them as declared: the application must exist before the window, as Qt allows no widget without
// one, and the directory before the two paths made from it.
class ChartWindowTest : public ::testing::Test {
protected:
    // A decimal comma and 10 points are the style behind the expected texts, such as "12,50 ns" in
    // an axis title or "14,100" on the clipboard. A test that needs another style sets it again
    // itself.
    void SetUp() override { window.SetStyle({',', 10}); }

    // Writes both fixture runs as JSON files and opens their comparison.
    void OpenFixtureComparison() {
        WriteBenchmarkJson(older, ChartRunFixture());
        WriteBenchmarkJson(newer, ChangedChartRunFixture());
        // ASSERT_TRUE needs a function that returns void, and a failure leaves this helper alone:
        // the calling test goes on. The note is printed because it holds the window's message when
        // a file cannot be opened.
        ASSERT_TRUE(window.OpenComparison(older, newer)) << window.Note(ChartViewKind::Compare).toStdString();
    }

    QApplication& application = TestApplication();  // before any widget
    ChartWindow window;
    TemporaryDirectory directory;
    // Just paths at this point. A test that needs the files has to write them first, through
    // OpenFixtureComparison or by itself.
    const std::string older = directory.File("old.json");
    const std::string newer = directory.File("new.json");
};

// The fixture's candidates fastest first on each workload.
const QStringList Bench1Order = {"UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_c", "UpperCase_RUK_SSE2_1_a",
                                 "UpperCase_VAM_SSE2_7_b", "UpperCase_VAM_SSE2_7_d", "UpperCase_TEP_Gen_1_b",
                                 "UpperCase_RTL_GEN_a",    "UpperCase_RTL_IA32_1"};
// RUK leads here with 15.0 ns. Copies a and d of VAM_SSE2_7 both take 16.1 ns, so this list also
// pins the order of a tie: a comes before d. On Bench 1 the same copies are far apart, 14.1 and
// 15.51 ns.
const QStringList Bench2Order = {"UpperCase_RUK_SSE2_1_a", "UpperCase_VAM_SSE2_7_a", "UpperCase_VAM_SSE2_7_d",
                                 "UpperCase_VAM_SSE2_7_c", "UpperCase_VAM_SSE2_7_b", "UpperCase_TEP_Gen_1_b",
                                 "UpperCase_RTL_GEN_a",    "UpperCase_RTL_IA32_1"};

TEST_F(ChartWindowTest, CandidatesViewBarsPerWorkloadFastestOnTopWithBaselineAndSpread) {
    window.SetRun(ChartRunOf(ChartRunFixture()));
    window.ShowView(ChartViewKind::Candidates);
    window.SaveChart(BuildDir + "/chart-candidates.png");

    const QList<QChart*> charts = window.Charts(ChartViewKind::Candidates);
    ASSERT_EQ(charts.size(), 2);
    // Each chart in its own workload's order, as its title says; the top bar's parts.
    const struct {
        QStringList Order;
        const char* TopFamily;
        double TopBest;
        double LargestMedian;
    } workloads[] = {{Bench1Order, "VAM", 14.1, 40.0 * 1.002}, {Bench2Order, "RUK", 15.0, 60.0 * 1.002}};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w == 0 ? "Bench 1" : "Bench 2");
        QChart* chart = charts[w];
        EXPECT_TRUE(chart->title().endsWith("fastest first")) << chart->title().toStdString();
        EXPECT_TRUE(chart->title().startsWith(w == 0 ? "Bench 1" : "Bench 2")) << chart->title().toStdString();
        auto* bars = SeriesOf<QHorizontalStackedBarSeries>(chart);
        ASSERT_NE(bars, nullptr);
        // Baseline part, the four families present, the spread; no "Other".
        QStringList labels;
        for (QBarSet* set : bars->barSets()) {
            labels << set->label();
            EXPECT_EQ(set->count(), 8) << set->label().toStdString();
        }
        EXPECT_EQ(labels, (QStringList{"baseline", "RTL/TEP", "VAM", "RUK", "Reference", "up to median"}));
        auto sets = SetsOf(bars);
        for (CandidateFamily f : {CandidateFamily::RtlTep, CandidateFamily::Vam, CandidateFamily::Ruk,
                                  CandidateFamily::Reference}) {
            EXPECT_EQ(sets[FamilyName(f)]->color(), FamilyColor(f)) << FamilyName(f);
        }
        QBarCategoryAxis* categories = CategoriesOf(chart);
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(TopDown(categories), workloads[w].Order);
        // Every chart names its own rows, drawn by the chart (Qt's labels shorten names to "...").
        EXPECT_FALSE(categories->labelsVisible());
        EXPECT_EQ(RowNameItems(chart), workloads[w].Order);

        // The top bar (last index): baseline part 12.5, the net time in its family's set only.
        const int top = 7;
        const double best = workloads[w].TopBest;
        EXPECT_NEAR(sets[BaselineSegmentName]->at(top), ChartBaselineNs, 1e-6);
        for (const char* family : {"RTL/TEP", "VAM", "RUK", "Reference"}) {
            EXPECT_NEAR(sets[family]->at(top), family == std::string(workloads[w].TopFamily) ? best - ChartBaselineNs : 0,
                        1e-6) << family;
        }
        EXPECT_NEAR(sets[SpreadSegmentName]->at(top), best * 0.002, 1e-6);
        // The bottom bar is the reference.
        EXPECT_NEAR(sets["Reference"]->at(0), (w == 0 ? 40.0 : 60.0) - ChartBaselineNs, 1e-6);

        QValueAxis* values = ValuesOf(chart);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->min(), 0);
        EXPECT_GE(values->max(), workloads[w].LargestMedian);
        EXPECT_LE(values->max(), workloads[w].LargestMedian * 1.5);
        EXPECT_TRUE(values->titleText().contains("12,50 ns")) << values->titleText().toStdString();

        auto* line = SeriesOf<QLineSeries>(chart, "baseline best");
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->count(), 2);
        EXPECT_NEAR(line->at(0).x(), ChartBaselineNs, 1e-6);
        EXPECT_NEAR(line->at(1).x(), ChartBaselineNs, 1e-6);
        EXPECT_EQ(line->at(0).y(), -0.5);
        EXPECT_EQ(line->at(1).y(), 7.5);

        EXPECT_TRUE(chart->localizeNumbers());
        EXPECT_EQ(chart->locale().decimalPoint(), ",");
        EXPECT_EQ(chart->legend()->font().pointSize(), 10);
    }
    const QString note = window.Note(ChartViewKind::Candidates);
    EXPECT_EQ(note, QString("Failed candidates (1):\n  ") + FailedName + ": " + FailedMessage);

    // One workload: one chart with the names, in that workload's order.
    window.SetWorkload(ChartWorkload::Bench2);
    const QList<QChart*> bench2 = window.Charts(ChartViewKind::Candidates);
    ASSERT_EQ(bench2.size(), 1);
    EXPECT_EQ(RowNameItems(bench2[0]), Bench2Order);
    EXPECT_EQ(TopDown(CategoriesOf(bench2[0])), Bench2Order);
    EXPECT_TRUE(bench2[0]->title().startsWith("Bench 2")) << bench2[0]->title().toStdString();
}

// Covers a negative net time. For VAM_SSE2_7_a it is 14.1 - 15.0 = -0.9 ns, which a stack of
// lengths cannot take as it stands. The grey part therefore ends at the best time, 14.1, and the
// family's colour fills the 0.9 ns up to the line at 15.0.
TEST_F(ChartWindowTest, ACandidateFasterThanTheBaselineKeepsItsFamilyColourLeftOfTheLine) {
    // A baseline of 15 ns: VAM_SSE2_7_a (14.1 ns on Bench 1) and RUK_SSE2_1_a (14.5 ns) are
    // faster than it, TEP_Gen_1_b (25 ns) slower.
    RunResults fixture = ChartRunFixture();
    fixture.Baseline[Workload::Bench1] = ScriptedFigures(15.0, 0.001, Bench1CallsPerRepetition);
    fixture.Baseline[Workload::Bench2] = ScriptedFigures(15.0, 0.001, Bench2CallsPerRepetition);
    window.SetRun(ChartRunOf(fixture));
    // With a single workload the view holds one chart, so the picture saved next shows Bench 1
    // alone and the search for pixels below is not fed by Bench 2.
    window.SetWorkload(ChartWorkload::Bench1);
    window.SaveChart(BuildDir + "/chart-candidates-negative-net.png");
    const QList<QChart*> charts = window.Charts(ChartViewKind::Candidates);
    ASSERT_EQ(charts.size(), 1);
    auto* bars = SeriesOf<QHorizontalStackedBarSeries>(charts[0]);
    ASSERT_NE(bars, nullptr);
    auto sets = SetsOf(bars);
    // Left in the axis's own order, from the bottom up, because the position found here is used as
    // an index into the bar sets.
    const QStringList bottomUp = CategoriesOf(charts[0])->categories();
    const struct {
        const char* Name;
        const char* Family;
        // Grey is the smaller of best time and baseline, Coloured the distance between them.
        // Spread is 0 for the rows whose median does not pass the line. TEP_Gen_1_b is the
        // ordinary case: 15.0 + 10.0 + 0.05 = 25.05 ns, its median.
        double Grey, Coloured, Spread;  // the bar's parts from the left
    } cases[] = {
        {"UpperCase_VAM_SSE2_7_a", "VAM", 14.1, 15.0 - 14.1, 0},  // median 14.128 is left of the line too
        {"UpperCase_RUK_SSE2_1_a", "RUK", 14.5, 15.0 - 14.5, 0},
        {"UpperCase_VAM_SSE2_7_c", "VAM", 14.241, 15.0 - 14.241, 0},  // median 14.53
        {"UpperCase_TEP_Gen_1_b", "RTL/TEP", 15.0, 25.0 - 15.0, 25.0 * 0.002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // indexOf gives -1 for a missing name, so the assertion has to come before the position is
        // used as an index.
        const qsizetype at = bottomUp.indexOf(c.Name);
        ASSERT_GE(at, 0);
        EXPECT_NEAR(sets[BaselineSegmentName]->at(at), c.Grey, 1e-6);
        EXPECT_NEAR(sets[c.Family]->at(at), c.Coloured, 1e-6);
        EXPECT_NEAR(sets[SpreadSegmentName]->at(at), c.Spread, 1e-6);
        for (const char* other : {"RTL/TEP", "VAM", "RUK", "Reference"}) {
            if (other != std::string(c.Family)) {
                EXPECT_EQ(sets[other]->at(at), 0) << other;
            }
        }
    }
    // Written as plain RGB values, unlike the check through FamilyColor in the test before,
    // because the pixel search below looks for this very orange.
    EXPECT_EQ(sets["VAM"]->color(), QColor(0xFF, 0x7F, 0x0E));
    EXPECT_EQ(sets["RUK"]->color(), QColor(0x2C, 0xA0, 0x2C));
    auto* line = SeriesOf<QLineSeries>(charts[0], BaselineLineName);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->at(0).x(), 15.0, 1e-9);

    // The picture shows VAM's orange in the fastest bar, left of the baseline's line.
    const QImage image(QString::fromStdString(BuildDir + "/chart-candidates-negative-net.png"));
    ASSERT_FALSE(image.isNull());
    int orange = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Adds one for each pixel of exactly this orange. Pixels blended at the edge of a bar
        // differ slightly and do not count, which is why the limit is a small number and not the
        // area of a bar.
        for (int x = 0; x < image.width(); ++x) orange += image.pixelColor(x, y) == QColor(0xFF, 0x7F, 0x0E);
    }
    EXPECT_GT(orange, 20);
}

TEST_F(ChartWindowTest, EachAlignmentChartNamesItsOwnWorkloadsBestCopy) {
    // On Bench 2 copy d is the fastest of VAM_SSE2_7 (15.9 ns against a's 16.1 ns); on Bench 1 a.
    RunResults fixture = ChartRunFixture();
    for (CandidateResult& c : fixture.Candidates) {
        if (c.Name == "UpperCase_VAM_SSE2_7_d") {
            c.Workloads[Workload::Bench2] = ScriptedResult(30, 15.9, 0.002, Bench2CallsPerRepetition);
        }
    }
    window.SetRun(ChartRunOf(fixture));
    window.ShowView(ChartViewKind::Alignment);
    const QList<QChart*> charts = window.Charts(ChartViewKind::Alignment);
    ASSERT_EQ(charts.size(), 2);
    const struct {
        const char* Title;
        const char* Vam;
    } expected[] = {{"Bench 1", "UpperCase_VAM_SSE2_7 (best: a)"}, {"Bench 2", "UpperCase_VAM_SSE2_7 (best: d)"}};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(expected[w].Title);
        EXPECT_TRUE(charts[w]->title().startsWith(expected[w].Title));
        QBarCategoryAxis* categories = CategoriesOf(charts[w]);
        EXPECT_EQ(RowNameItems(charts[w]).value(1), expected[w].Vam);
        EXPECT_EQ(TopDown(categories).value(1), expected[w].Vam);
    }
    auto sets = SetsOf(SeriesOf<QHorizontalBarSeries>(charts[1]));
    EXPECT_NEAR(sets["copy d"]->at(3), 0, 1e-9);
    EXPECT_NEAR(sets["copy a"]->at(3), 100 * (16.1 - 15.9) / 15.9, 1e-4);
    EXPECT_NE(window.ViewText().find("UpperCase_VAM_SSE2_7\td\t0\t15,900"), std::string::npos);
}

// Changes the style of a window that already has charts, so the existing views must take it over
// without the run or the comparison being set again.
TEST_F(ChartWindowTest, ChartsFollowTheMainWindowsDecimalSeparatorAndFontSize) {
    window.SetRun(ChartRunOf(ChartRunFixture()));
    // Without an open comparison the list of charts for Compare could be empty, and the loop over
    // the three views would check nothing there.
    OpenFixtureComparison();
    const struct {
        char Separator;
        int PointSize;
        QString Point;
    } cases[] = {{'.', 14, "."}, {',', 8, ","}};
    // Zero marks the first pass, when there is no height to compare with yet.
    int previousHeight = 0;
    for (const auto& c : cases) {
        window.SetStyle({c.Separator, c.PointSize});
        EXPECT_EQ(window.font().pointSize(), c.PointSize);
        for (ChartViewKind v : {ChartViewKind::Candidates, ChartViewKind::Alignment, ChartViewKind::Compare}) {
            for (QChart* chart : window.Charts(v)) {
                EXPECT_EQ(chart->locale().decimalPoint(), c.Point);
                EXPECT_EQ(chart->legend()->font().pointSize(), c.PointSize);
                EXPECT_EQ(chart->axes(Qt::Vertical).front()->labelsFont().pointSize(), c.PointSize);
                EXPECT_EQ(chart->axes(Qt::Horizontal).front()->titleFont().pointSize(), c.PointSize);
            }
        }
        const QString title = ValuesOf(window.Charts(ChartViewKind::Candidates)[0])->titleText();
        EXPECT_TRUE(title.contains("12" + c.Point + "50 ns")) << title.toStdString();
        // A larger font gets taller rows.
        const int height = window.Content(ChartViewKind::Candidates)->minimumSizeHint().height();
        // The large font comes first in the cases, 14 points and then 8, so the second height must
        // be the smaller one. Another order of the cases would need the opposite comparison.
        if (previousHeight) {
            EXPECT_LT(height, previousHeight);
        }
        previousHeight = height;
    }
}

// Each algorithm is one row with a bar per copy, whose length is the percentage by which the copy
// is slower than the best one on that workload. The marker shows the err%, so a difference can be
// judged against the noise.
TEST_F(ChartWindowTest, AlignmentViewCopiesAgainstTheirBestCopyWithTheNoiseMarker) {
    window.SetRun(ChartRunOf(ChartRunFixture()));
    window.ShowView(ChartViewKind::Alignment);
    window.SaveChart(BuildDir + "/chart-alignment.png");

    const QList<QChart*> charts = window.Charts(ChartViewKind::Alignment);
    ASSERT_EQ(charts.size(), 2);
    // From the top down. An algorithm whose copies all lack figures keeps its row and says so in
    // the label. RTL_IA32_1, the reference, has no row in this view.
    const QStringList algorithms = {"UpperCase_RTL_GEN (best: a)", "UpperCase_VAM_SSE2_7 (best: a)",
                                    "UpperCase_VAM_SSE3_5 (no figures)", "UpperCase_RUK_SSE2_1 (best: a)",
                                    "UpperCase_TEP_Gen_1 (best: b)"};
    for (int w = 0; w < 2; ++w) {
        QChart* chart = charts[w];
        auto* bars = SeriesOf<QHorizontalBarSeries>(chart);
        ASSERT_NE(bars, nullptr);
        ASSERT_EQ(bars->count(), 4);
        // One value per algorithm in each of the four sets, also for VAM_SSE3_5, so that an index
        // means the same row in all sets.
        for (QBarSet* set : bars->barSets()) EXPECT_EQ(set->count(), 5);
        EXPECT_EQ(TopDown(CategoriesOf(chart)), algorithms);
        auto* markers = SeriesOf<QScatterSeries>(chart, ErrMarkerName);
        ASSERT_NE(markers, nullptr);
        // One marker per algorithm with figures, at its category: VAM_SSE3_5 (category 2) has
        // none; VAM_SSE2_7 is the second from the top, category 3.
        ASSERT_EQ(markers->count(), 4);
        // Each x is compared with itself, so this checks the rows of the markers: 0, 1, 3 and 4,
        // with 2 left out. The x of the VAM_SSE2_7 marker is checked next.
        EXPECT_EQ(markers->points(), (QList<QPointF>{{markers->at(0).x(), 0}, {markers->at(1).x(), 1},
                                                     {markers->at(2).x(), 3}, {markers->at(3).x(), 4}}));
        // The err% is the distance from best to median as a share of the median. Copy c's median
        // is 1.02 times its best, so the marker stands at 100 * 0.02 / 1.02 = 1.96, well beyond
        // the 0.20 of copy a.
        EXPECT_NEAR(markers->at(2).x(), 100 * 0.02 / 1.02, 1e-3);  // copy c's
        auto sets = SetsOf(bars);
        EXPECT_EQ(sets["copy a"]->at(3), 0);
        if (w == 0) {
            // On Bench 1 copy d needs 1.41 ns more than 14.1, which is 10 %, and the axis must
            // reach at least that far.
            EXPECT_NEAR(sets["copy d"]->at(3), 100 * (15.51 - 14.1) / 14.1, 1e-4);
            EXPECT_GE(ValuesOf(chart)->max(), 100 * (15.51 - 14.1) / 14.1);
        } else {
            // On Bench 2 copy d ties with a at 16.1 ns, so both are at 0 although the label names
            // a alone. Copy b is 0.8 ns behind, 4.97 %.
            EXPECT_NEAR(sets["copy d"]->at(3), 0, 1e-9);
            EXPECT_NEAR(sets["copy b"]->at(3), 100 * (16.9 - 16.1) / 16.1, 1e-4);
        }
        EXPECT_EQ(ValuesOf(chart)->min(), 0);
    }
    const QString note = window.Note(ChartViewKind::Alignment);
    // Copies without figures would look the same as a best copy in the chart, a bar of length 0.
    // The note is what tells them apart.
    EXPECT_TRUE(note.contains("No figures (failed or not run): UpperCase_RTL_GEN_b, UpperCase_RTL_GEN_c, "))
        << note.toStdString();
    EXPECT_TRUE(note.contains("UpperCase_VAM_SSE3_5_c, UpperCase_VAM_SSE3_5_d, ")) << note.toStdString();
    window.SetWorkload(ChartWorkload::Bench1);
    EXPECT_EQ(window.Charts(ChartViewKind::Alignment).size(), 1);
}

// A negative change means that the new run is faster. The three sets split the rows by colour: a
// row has its change in the set that applies and 0 in the others, so stacking them draws one bar
// per row, to the left or right of zero.
TEST_F(ChartWindowTest, CompareViewBarsLeftAndRightOfZeroColouredWhereBeyondErr) {
    OpenFixtureComparison();
    // Opening a comparison has switched the window to its view; no ShowView is called here, and
    // SaveChart writes the view shown.
    EXPECT_EQ(window.CurrentView(), ChartViewKind::Compare);
    window.SaveChart(BuildDir + "/chart-compare.png");

    const QList<QChart*> charts = window.Charts(ChartViewKind::Compare);
    ASSERT_EQ(charts.size(), 1);
    auto* bars = SeriesOf<QHorizontalStackedBarSeries>(charts[0]);
    ASSERT_NE(bars, nullptr);
    auto sets = SetsOf(bars);
    // The count comes before the lookups below, since [] would add an entry for a label that is
    // absent.
    ASSERT_EQ(sets.size(), 3u);
    QBarSet* faster = sets["faster, beyond both runs' err%"];
    QBarSet* slower = sets["slower, beyond both runs' err%"];
    QBarSet* within = sets["within the err%"];
    ASSERT_TRUE(faster && slower && within);
    EXPECT_EQ(faster->color(), FasterColor());
    EXPECT_EQ(slower->color(), SlowerColor());
    EXPECT_EQ(within->color(), WithinColor());
    EXPECT_NE(FasterColor(), WithinColor());
    EXPECT_NE(SlowerColor(), WithinColor());

    const QStringList names = TopDown(CategoriesOf(charts[0]));
    // Eight candidates with figures on two workloads give 16 rows. They are sorted by their
    // change, the largest gain on top and the largest loss at the bottom.
    ASSERT_EQ(names.size(), 16);
    EXPECT_EQ(names.front(), "UpperCase_VAM_SSE2_7_a/Bench1");
    EXPECT_EQ(names.back(), "UpperCase_RTL_IA32_1/Bench2");
    const QStringList axisOrder = CategoriesOf(charts[0])->categories();
    // The two rows changed beyond the noise are VAM_SSE2_7_a on Bench 1, from 14.1 to 12.69 ns or
    // -10 %, and RTL_IA32_1 on Bench 2, from 60 to 63 ns or +5 %. In all other rows faster and
    // slower must be exactly 0.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(faster->count(), 16);
        const QString& name = axisOrder[i];
        if (name == "UpperCase_VAM_SSE2_7_a/Bench1") {
            EXPECT_NEAR(faster->at(i), -10, 1e-4);
        } else {
            EXPECT_EQ(faster->at(i), 0) << name.toStdString();
        }
        if (name == "UpperCase_RTL_IA32_1/Bench2") {
            EXPECT_NEAR(slower->at(i), 5, 1e-4);
        } else {
            EXPECT_EQ(slower->at(i), 0) << name.toStdString();
        }
        // A change of 0.1 % is smaller than the 0.2 err% of this row, so it keeps its length but
        // is drawn in the neutral colour.
        if (name == "UpperCase_RUK_SSE2_1_a/Bench1") {
            EXPECT_NEAR(within->at(i), 0.1, 1e-4);
        }
        if (name == "UpperCase_RTL_IA32_1/Bench2" || name == "UpperCase_VAM_SSE2_7_a/Bench1") {
            EXPECT_EQ(within->at(i), 0);
        }
    }
    QValueAxis* values = ValuesOf(charts[0]);
    // The axis is symmetric, so zero stands in the middle and gains and losses have the same
    // scale. The -10 % row thus asks for +10 on the right too, though the largest loss is 5 %.
    EXPECT_LE(values->min(), -10);
    EXPECT_GE(values->max(), 10);
    EXPECT_EQ(values->min(), -values->max());
    const QString note = window.Note(ChartViewKind::Compare);
    EXPECT_TRUE(note.startsWith(QString::fromStdString("Old: " + older + "\nNew: " + newer)));
    EXPECT_TRUE(note.contains(QString("Not compared (2):\n  ") + FailedName + "/Bench1: failed in the old file"));

    window.SetWorkload(ChartWorkload::Bench1);
    EXPECT_EQ(TopDown(CategoriesOf(window.Charts(ChartViewKind::Compare)[0])).size(), 8);
}

// A failed open must leave no chart of earlier data behind, because a reader would take it for the
// file just chosen. The message goes where the chart was, and the open call returns false.
TEST_F(ChartWindowTest, FilesThatHoldNoResultsGiveTheirMessageAndNoChart) {
    const std::string missing = directory.File("none.json");
    const std::string foreign = directory.File("foreign.json");
    WriteBytes(foreign, "{\"name\": \"a settings file\"}");
    const std::string foreignMessage =
        "File \"" + foreign + "\" holds no benchmark results: it has no \"benchmarks\" list.";
    // Fills the window first, so that the empty lists below show that the failed open cleared the
    // charts and not that there were none.
    window.SetRun(ChartRunOf(ChartRunFixture()));

    EXPECT_FALSE(window.OpenRun(missing));
    for (ChartViewKind v : {ChartViewKind::Candidates, ChartViewKind::Alignment}) {
        EXPECT_TRUE(window.Charts(v).empty());
        EXPECT_EQ(window.Note(v).toStdString(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    EXPECT_EQ(window.ViewText(), "");
    // The name ends in .png, so the extension is accepted and the message is about the missing
    // chart.
    EXPECT_EQ(ErrorOf([&] { window.SaveChart(directory.File("x.png")); }), "The view shows no chart to save.");
    // A second failure of another kind: the file can be read and is JSON but has no list of
    // benchmarks. Its message must replace the earlier one.
    EXPECT_FALSE(window.OpenRun(foreign));
    EXPECT_EQ(window.Note(ChartViewKind::Candidates).toStdString(), foreignMessage);

    WriteBenchmarkJson(older, ChartRunFixture());
    // The old file is good and the new one is not. Half a comparison gives no chart either, and
    // the status line repeats the message of the note.
    EXPECT_FALSE(window.OpenComparison(older, foreign));
    EXPECT_TRUE(window.Charts(ChartViewKind::Compare).empty());
    EXPECT_EQ(window.Note(ChartViewKind::Compare).toStdString(), foreignMessage);
    EXPECT_EQ(window.StatusText().toStdString(), foreignMessage);

    // The name of the text result serves as a pattern: .txt is dropped, and JSON files that
    // continue the name with an underscore are looked for. old.json and foreign.json lie in the
    // directory but do not match, so there are fewer than two.
    EXPECT_FALSE(window.CompareLatest(directory.Path().string(), "UpperCase_3.6.5_Benchmark_T.txt"));
    EXPECT_EQ(window.Note(ChartViewKind::Compare).toStdString(),
              "Fewer than two benchmark JSON files UpperCase_3.6.5_Benchmark_T_*.json in " +
                  directory.Path().string() + ".");

    // Batch mode: the message on standard error, exit code 2 and no picture.
    const std::string chart = directory.File("compare.png");
    // Takes the place of standard error, so the exact text of the batch mode can be compared,
    // including its single line break at the end.
    std::ostringstream err;
    EXPECT_EQ(RunCompareChart(older, foreign, chart, err), 2);
    EXPECT_EQ(err.str(), foreignMessage + "\n");
    EXPECT_FALSE(std::filesystem::exists(chart));
}

TEST_F(ChartWindowTest, LatestTwoJsonFilesOfTheMachineAreCompared) {
    const std::string result = "UpperCase_3.6.5_Benchmark_T.txt";
    // The files are written in the order of the time stamps in their names, 10:15 and then 11:15,
    // so the second is the newer one by name as well as by time of writing.
    WriteBenchmarkJson(directory.File("UpperCase_3.6.5_Benchmark_T_20261223-101500.json"), ChartRunFixture());
    WriteBenchmarkJson(directory.File("UpperCase_3.6.5_Benchmark_T_20261223-111500.json"), ChangedChartRunFixture());
    ASSERT_TRUE(window.CompareLatest(directory.Path().string(), result));
    // The first row proves which file was taken as the old one. The other way round VAM_SSE2_7_a
    // would go from 12.69 to 14.1 ns, a loss of 11.1 %, and RTL_IA32_1 on Bench 2 would come first
    // with -4.8 %.
    EXPECT_EQ(TopDown(CategoriesOf(window.Charts(ChartViewKind::Compare)[0])).front(),
              "UpperCase_VAM_SSE2_7_a/Bench1");
}

// The lines of a text; a last line break ends the last line.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // The condition finds the next line break and keeps its position, so "a\nb\n" gives two lines
    // and an empty line in the middle is kept as an empty string.
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines.push_back(text.substr(begin, end - begin));
    }
    // Takes the rest when the text has no line break at its end. After a final break begin equals
    // the size and no empty line is added; an empty text gives no lines at all.
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

TEST_F(ChartWindowTest, CopyPutsTheViewsDataOnTheClipboard) {
    window.SetRun(ChartRunOf(ChartRunFixture()));
    OpenFixtureComparison();
    auto header = [](char workload) {
        const std::string w = std::string("Bench ") + workload;
        return "Algorithm\tCopy\tDigit\t" + w + " best ns\t" + w + " median ns\t" + w +
               " err%\tDifference from best copy %\tBeyond err%";
    };
    const struct {
        ChartViewKind View;
        std::size_t Lines;
        // Expected lines by their number.
        std::vector<std::pair<std::size_t, std::string>> Expected;
    } cases[] = {
        // Ranked by the sum of both net times: RUK_SSE2_1_a 4.5 ns, VAM_SSE2_7_a 5.2 ns, ...;
        // the baseline and the failed candidate below.
        {ChartViewKind::Candidates, 11,
         {{0, "Rank by Bench 1 + Bench 2 net ns\tCandidate\tFamily\tDigit\tBench 1 net ns\tBench 1 best ns\t"
              "Bench 1 median ns\tBench 1 err%\tBench 2 net ns\tBench 2 best ns\tBench 2 median ns\tBench 2 err%"},
          {1, "1\tUpperCase_RUK_SSE2_1_a\tRUK\t4\t2,000\t14,500\t14,529\t0,20\t2,500\t15,000\t15,030\t0,20"},
          {8, "8\tUpperCase_RTL_IA32_1\tReference\t8\t27,500\t40,000\t40,080\t0,20\t47,500\t60,000\t60,120\t0,20"},
          {9, "\tHarnessBaseline\tBaseline\t\t\t12,500\t\t\t\t12,500\t\t"},
          {10, std::string("Failed\t") + FailedName + "\tVAM\t\t" + FailedMessage}}},
        // Bench 1's table, then Bench 2's: a header and four copies of five algorithms each.
        {ChartViewKind::Alignment, 42,
         {{0, header('1')},
          {5, "UpperCase_VAM_SSE2_7\ta\t4\t14,100\t14,128\t0,20\t0,00\tno"},
          {8, "UpperCase_VAM_SSE2_7\td\t0\t15,510\t15,541\t0,20\t10,00\tyes"},
          {21, header('2')},
          {27, "UpperCase_VAM_SSE2_7\tb\t8\t16,900\t16,934\t0,20\t4,97\tyes"}}},
        {ChartViewKind::Compare, 19,
         {{0, "Benchmark (by change %, the largest speed-up first)\tOld ns/call\tNew ns/call\tChange %\tOld err%\t"
              "New err%\tBeyond err%\tU-test p"},
          {1, "UpperCase_VAM_SSE2_7_a/Bench1\t14,100\t12,690\t-10,00\t0,20\t0,20\tyes\t0,0002"},
          {16, "UpperCase_RTL_IA32_1/Bench2\t60,000\t63,000\t5,00\t0,20\t0,20\tyes\t0,0002"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.View));
        window.ShowView(c.View);
        QApplication::clipboard()->clear();
        window.CopyData();
        const std::vector<std::string> lines = LinesOf(QApplication::clipboard()->text().toStdString());
        ASSERT_EQ(lines.size(), c.Lines);
        for (const auto& [number, line] : c.Expected) EXPECT_EQ(lines[number], line) << "line " << number;
    }
}

TEST_F(ChartWindowTest, SaveChartWritesPngAndSvgOfTheViewShown) {
    window.SetRun(ChartRunOf(ChartRunFixture()));
    window.ShowView(ChartViewKind::Candidates);
    const std::string png = BuildDir + "/chart-save.png";
    const std::string svg = BuildDir + "/chart-save.svg";
    // The build directory keeps files between runs, so pictures of an earlier run are removed
    // first; otherwise they could pass for the new ones.
    std::filesystem::remove(png);
    std::filesystem::remove(svg);
    window.SaveChart(png);
    window.SaveChart(svg);

    QImage image;
    // The format is given, so the content has to be PNG; a file of another kind under this name
    // fails to load.
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
    EXPECT_GE(image.width(), 1000);
    EXPECT_GE(image.height(), window.Charts(ChartViewKind::Candidates)[0]->size().height());
    // Not a blank picture: the VAM bars' colour is in it.
    bool vamColour = false;
    // Looks at every second pixel in both directions and stops at the first hit. That is enough
    // for bars several pixels thick and saves most of the slow pixel reads.
    for (int y = 0; y < image.height() && !vamColour; y += 2) {
        for (int x = 0; x < image.width() && !vamColour; x += 2) {
            vamColour = image.pixelColor(x, y) == FamilyColor(CandidateFamily::Vam);
        }
    }
    EXPECT_TRUE(vamColour);

    const std::string text = ReadBytes(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // The names must be in the SVG as text and not as drawn outlines, so they can be searched and
    // selected, and the later test can count them.
    EXPECT_NE(text.find("UpperCase_VAM_SSE2_7_a"), std::string::npos);
    QSvgRenderer renderer(QString::fromStdString(svg));
    EXPECT_TRUE(renderer.isValid());
    // Both pictures of the two charts side by side at the same size, 700 pixels a chart.
    EXPECT_EQ(image.width(), 1400);
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, image.width(), image.height()));
    // The picture counts 96 pixels to the inch of 25.4 mm, so 1400 pixels are 370.417 mm. The
    // attribute is written with a decimal point even though the window uses a comma, because SVG
    // knows no other separator.
    const double mm = image.width() * 25.4 / 96;
    EXPECT_NE(text.find("width=\"" + ChartNumber(mm, 3, '.') + "mm\""), std::string::npos) << text.substr(0, 200);

    EXPECT_EQ(ErrorOf([&] { window.SaveChart(directory.File("chart.jpg")); }),
              "Cannot save the chart as \"" + directory.File("chart.jpg") + "\": the name must end in .png or .svg.");
    // Saving does not create a missing directory: the error of the system is passed on with the
    // path.
    const std::string unwritable = directory.File("missing/chart.svg");
    EXPECT_EQ(ErrorOf([&] { window.SaveChart(unwritable); }),
              "Cannot create file \"" + unwritable + "\". No such file or directory");
    // Letter case of the extension does not matter.
    window.SaveChart(directory.File("chart.PNG"));
    EXPECT_TRUE(QImage(QString::fromStdString(directory.File("chart.PNG"))).width() >= 1000);
}

// The same pictures as from the window, but through the free functions of the batch mode, with no
// use of the fixture's window.
TEST_F(ChartWindowTest, BatchPicturesOfTheCandidatesAndTheComparison) {
    const std::string candidates = directory.File("candidates.svg");
    SaveCandidatesChart(ChartRunOf(ChartRunFixture()), candidates);
    EXPECT_TRUE(QSvgRenderer(QString::fromStdString(candidates)).isValid());

    WriteBenchmarkJson(older, ChartRunFixture());
    WriteBenchmarkJson(newer, ChangedChartRunFixture());
    const std::string compare = BuildDir + "/chart-batch-compare.png";
    std::filesystem::remove(compare);
    std::ostringstream err;
    // Zero and no output mean success. If the call fails, its own message is shown as the reason.
    EXPECT_EQ(RunCompareChart(older, newer, compare, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_GE(QImage(QString::fromStdString(compare)).width(), 1000);
}

// The tooltip a bar shows when the pointer is over it: the chart's tooltip while the series
// says the pointer is over the bar, which must be the one the bar set holds; none once it left.
QString HoverToolTip(QChart* chart, const QString& set, const QString& category) {
    for (QAbstractSeries* s : chart->series()) {
        // The cast is to the common base class, so this works for the stacked bars of Candidates
        // and Compare as well as for the bars side by side of Alignment. Lines and markers are
        // passed over.
        auto* bars = qobject_cast<QAbstractBarSeries*>(s);
        if (!bars) continue;
        const qsizetype index = CategoriesOf(chart)->categories().indexOf(category);
        for (QBarSet* barSet : bars->barSets()) {
            if (barSet->label() != set || index < 0) continue;
            EXPECT_EQ(chart->toolTip(), "");
            // Sends the signal that Qt Charts gives when the pointer enters a bar, so no pointer
            // has to be moved. The tooltip must be read before the second signal, which clears it.
            emit bars->hovered(true, static_cast<int>(index), barSet);
            const QString shown = chart->toolTip();
            emit bars->hovered(false, static_cast<int>(index), barSet);
            EXPECT_EQ(shown, BarToolTip(*barSet, static_cast<int>(index)));
            EXPECT_EQ(chart->toolTip(), "");
            return shown;
        }
    }
    // A wrong set or category ends here with a text that equals no expected tooltip, so the
    // comparison in the caller shows the cause.
    return "(no such bar)";
}

TEST_F(ChartWindowTest, BarsShowTheirFiguresAsTooltips) {
    window.SetRun(ChartRunOf(ChartRunFixture()));
    OpenFixtureComparison();
    window.show();
    // Set and Category name one part of one bar, and Chart is 0 for Bench 1 and 1 for Bench 2. The
    // err% can be followed in the figures of copy c: (14.526 - 14.241) / 14.526 = 1.96 %. Its 1.00
    // % behind copy a lies below that, hence "within the err%".
    const struct {
        ChartViewKind View;
        int Chart;
        const char* Set;
        const char* Category;
        const char* ToolTip;
    } cases[] = {
        {ChartViewKind::Candidates, 0, "RUK", "UpperCase_RUK_SSE2_1_a",
         "UpperCase_RUK_SSE2_1_a\nBench 1: best 14,500 ns, median 14,529 ns, err% 0,20\n"
         "net 2,000 ns (baseline 12,500 ns)"},
        // Every part of the bar tells the same.
        {ChartViewKind::Candidates, 0, "baseline", "UpperCase_RUK_SSE2_1_a",
         "UpperCase_RUK_SSE2_1_a\nBench 1: best 14,500 ns, median 14,529 ns, err% 0,20\n"
         "net 2,000 ns (baseline 12,500 ns)"},
        {ChartViewKind::Candidates, 1, "Reference", "UpperCase_RTL_IA32_1",
         "UpperCase_RTL_IA32_1\nBench 2: best 60,000 ns, median 60,120 ns, err% 0,20\n"
         "net 47,500 ns (baseline 12,500 ns)"},
        {ChartViewKind::Alignment, 0, "copy d", "UpperCase_VAM_SSE2_7 (best: a)",
         "UpperCase_VAM_SSE2_7_d (digit 0)\nBench 1: best 15,510 ns, median 15,541 ns, err% 0,20\n"
         "10,00 % slower than copy a, beyond the err% of both"},
        {ChartViewKind::Alignment, 0, "copy c", "UpperCase_VAM_SSE2_7 (best: a)",
         "UpperCase_VAM_SSE2_7_c (digit C)\nBench 1: best 14,241 ns, median 14,526 ns, err% 1,96\n"
         "1,00 % slower than copy a, within the err%"},
        {ChartViewKind::Alignment, 1, "copy a", "UpperCase_VAM_SSE2_7 (best: a)",
         "UpperCase_VAM_SSE2_7_a (digit 4)\nBench 2: best 16,100 ns, median 16,132 ns, err% 0,20\n"
         "the best copy"},
        {ChartViewKind::Alignment, 0, "copy d", "UpperCase_VAM_SSE3_5 (no figures)",
         "UpperCase_VAM_SSE3_5_d (digit 0)\nno figures (failed or not run)"},
        {ChartViewKind::Compare, 0, "faster, beyond both runs' err%", "UpperCase_VAM_SSE2_7_a/Bench1",
         "UpperCase_VAM_SSE2_7_a/Bench1\nbest old 14,100 ns, new 12,690 ns: -10,00 %\nerr% old 0,20, new 0,20, U-test p 0,0002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Category) + " " + c.Set);
        const QList<QChart*> charts = window.Charts(c.View);
        // The chart is taken by index next, so a view with too few charts must end the test here.
        ASSERT_GT(charts.size(), c.Chart);
        const QString tip = HoverToolTip(charts[c.Chart], c.Set, c.Category);
        EXPECT_EQ(tip.toStdString(), c.ToolTip);
    }
    window.close();
}

// How many times `text` occurs in `in`.
int Occurrences(const std::string& in, const std::string& text) {
    int count = 0;
    // The search goes on one character after each hit, so hits that overlap count as well.
    for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++count;
    return count;
}

TEST_F(ChartWindowTest, SavedPicturesFitTheirContentAtEveryNumberOfCandidates) {
    // The first N rows of the table, each a little slower than the one before, in the normal
    // font and one half as large again.
    const struct {
        int Count;
        int Points;
    } cases[] = {{1, 10}, {2, 10}, {3, 10}, {5, 10}, {121, 10}, {1, 15}, {3, 15}};
    for (const auto& [count, points] : cases) {
        SCOPED_TRACE(std::to_string(count) + " candidates at " + std::to_string(points) + " points");
        const ChartStyle style{',', points};
        window.SetStyle(style);
        const int line = QFontMetrics(ChartFont(style)).height();
        RunResults run = ChartRunFixture();
        run.Candidates.clear();
        std::vector<std::string> names;
        for (int row = 0; row < count; ++row) {
            names.push_back(CandidateTable()[static_cast<std::size_t>(row)].Name);
            run.Candidates.push_back(ScriptedCandidate(names.back(), row, "0", 14 + 0.2 * row, 15 + 0.3 * row, 0.002));
        }
        window.SetRun(ChartRunOf(run));
        window.ShowView(ChartViewKind::Candidates);
        const std::string stem = BuildDir + "/chart-save-" + std::to_string(count) + "-" + std::to_string(points) + "pt";
        window.SaveChart(stem + ".png");
        window.SaveChart(stem + ".svg");
        const std::string batch = directory.File("batch.png");
        SaveCandidatesChart(ChartRunOf(run), batch, style);

        const QImage image(QString::fromStdString(stem + ".png"));
        const QImage batchImage(QString::fromStdString(batch));
        ASSERT_FALSE(image.isNull());
        // One rule for Save Chart and the batch picture; the SVG as large as the PNG.
        EXPECT_EQ(image.size(), batchImage.size());
        QSvgRenderer svg(QString::fromStdString(stem + ".svg"));
        EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, image.width(), image.height()));
        // Two charts with their names, axes and legends: 700 pixels a chart at least, and
        // room for eight lines of bars between the axes, a line and a third a bar; not more
        // than the bars, the axes, the title and the legend need.
        EXPECT_GE(image.width(), 1400);
        EXPECT_GE(image.height(), 14 * line);
        EXPECT_GE(image.height(), static_cast<int>(count * 1.35 * line));
        EXPECT_LE(image.height(), static_cast<int>(std::max(count, 6) * 1.35 * line) + 14 * line);
        // Every name on both charts and the axes' ticks written out, none shortened to "…".
        const std::string text = ReadBytes(stem + ".svg");
        for (const std::string& name : names) EXPECT_EQ(Occurrences(text, ">" + name + "<"), 2) << name;
        // The axes at the top and at the bottom of both charts.
        EXPECT_EQ(Occurrences(text, ">0,0<"), 4);
        EXPECT_EQ(text.find("\xE2\x80\xA6"), std::string::npos) << "a text shortened";
        EXPECT_EQ(text.find("&#8230;"), std::string::npos) << "a text shortened";
        EXPECT_EQ(text.find("..."), std::string::npos) << "a text shortened";
    }
}

TEST_F(ChartWindowTest, AllCandidatesGetRoomForTheirLabels) {
    // Every row of the table, each a little slower than the one before.
    RunResults run = ChartRunFixture();
    run.Candidates.clear();
    int row = 0;
    for (const CandidateRow& candidate : CandidateTable()) {
        run.Candidates.push_back(ScriptedCandidate(candidate.Name, row, "0", 14 + 0.2 * row, 15 + 0.3 * row,
                                                   0.003 + 0.01 * (row % 5)));
        ++row;
    }
    window.SetRun(ChartRunOf(run));
    window.ShowView(ChartViewKind::Candidates);
    const std::string png = BuildDir + "/chart-candidates-121.png";
    window.SaveChart(png);
    window.ShowView(ChartViewKind::Alignment);
    window.SaveChart(BuildDir + "/chart-alignment-30.png");

    const QList<QChart*> charts = window.Charts(ChartViewKind::Candidates);
    ASSERT_EQ(charts.size(), 2);
    EXPECT_EQ(CategoriesOf(charts[0])->count(), CandidateCount);
    const int line = QFontMetrics(ChartFont({',', 10})).height();
    // Each bar has more than a line of text of room, so the 121 names do not overlap.
    const QImage image(QString::fromStdString(png));
    EXPECT_GT(image.height(), CandidateCount * line);
    // The names are written out: the longest begins near the picture's left edge, not just
    // left of the bars (about 200 pixels in).
    EXPECT_LT(LeftmostInk(image, image.height() / 10, image.height() * 8 / 10), 100)
        << "category labels shortened";
    EXPECT_EQ(window.Charts(ChartViewKind::Alignment)[0]->series().size(), 2);

    // On the screen the page does not scroll up and down: the charts show the rows they have
    // room for, a line a row at least, with the axis below them, and the row scroll bar moves
    // through the rest, on both charts at once.
    window.ShowView(ChartViewKind::Candidates);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    window.grab().save(QString::fromStdString(BuildDir + "/chart-window-121.png"));
    QWidget* content = window.Content(ChartViewKind::Candidates);
    EXPECT_LE(content->height(), content->parentWidget()->height());
    QScrollBar* rows = window.RowScrollBar(ChartViewKind::Candidates);
    ASSERT_TRUE(rows->isVisible());
    const int shown = static_cast<int>(RowNameItems(charts[0]).size());
    EXPECT_GT(shown, 10);
    EXPECT_EQ(rows->pageStep(), shown);
    EXPECT_EQ(rows->maximum(), CandidateCount - shown);
    EXPECT_GE(charts[0]->plotArea().height() / shown, line);
    QGraphicsView* view = charts[0]->scene()->views().value(0);
    ASSERT_NE(view, nullptr);
    EXPECT_LT(charts[0]->plotArea().bottom() + 2 * line, view->height()) << "the axis is in view";
    rows->setValue(40);
    for (QChart* chart : charts) {
        EXPECT_EQ(RowNameItems(chart), TopDown(CategoriesOf(chart)).mid(40, shown));
    }
    // The wheel over a chart scrolls through the rows.
    QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(rows->value(), 40);
    window.close();
    EXPECT_EQ(CategoriesOf(window.Charts(ChartViewKind::Alignment)[0])->count(), 30);
}

// Two runs of every candidate in which five got 20 % faster: 242 entries, ten of them changed.
TEST_F(ChartWindowTest, ThePictureOfALargeComparisonShowsTheLargestChangesFirstAndSaysWhatItLeftOut) {
    RunResults before = ChartRunFixture(), after = ChartRunFixture();
    before.Candidates.clear();
    after.Candidates.clear();
    const std::set<int> faster = {3, 30, 60, 90, 120};
    for (const CandidateRow& candidate : CandidateTable()) {
        const int row = static_cast<int>(before.Candidates.size());
        const double ns1 = 14 + 0.2 * row, ns2 = 15 + 0.3 * row;
        // The later run a little faster or slower, within the err%; five candidates faster by a fifth.
        const double factor = faster.count(row) ? 0.8 + 0.01 * row / 30 : 1 + 0.0003 * (row % 7 - 3);
        before.Candidates.push_back(ScriptedCandidate(candidate.Name, row, "0", ns1, ns2, 0.002));
        after.Candidates.push_back(ScriptedCandidate(candidate.Name, row, "0", ns1 * factor, ns2 * factor, 0.002));
    }
    WriteBenchmarkJson(older, before);
    WriteBenchmarkJson(newer, after);
    ASSERT_TRUE(window.OpenComparison(older, newer)) << window.Note(ChartViewKind::Compare).toStdString();
    // The window and Copy keep every entry.
    EXPECT_EQ(TopDown(CategoriesOf(window.Charts(ChartViewKind::Compare)[0])).size(), 2 * CandidateCount);
    const std::string svg = BuildDir + "/chart-compare-242.svg", png = BuildDir + "/chart-compare-242.png";
    window.SaveChart(svg);
    window.SaveChart(png);
    const std::string text = ReadBytes(svg);
    // The changed ones first, the largest (row 3's, 20 %) at the top, then the largest of the others.
    const std::string first = ">" + std::string(CandidateTable()[3].Name) + "/Bench1<";
    const std::string changedLast = ">" + std::string(CandidateTable()[120].Name) + "/Bench2<";
    ASSERT_NE(text.find(first), std::string::npos);
    ASSERT_NE(text.find(changedLast), std::string::npos);
    int entries = 0;
    for (const CandidateRow& candidate : CandidateTable()) {
        for (const char* w : {"/Bench1<", "/Bench2<"}) {
            // Appended piece by piece: GCC 12 warns falsely about ">" + std::string.
            std::string entry(1, '>');
            entry += candidate.Name;
            entry += w;
            entries += Occurrences(text, entry);
        }
    }
    EXPECT_EQ(entries, static_cast<int>(PictureCompareRows));
    EXPECT_NE(text.find("40 of 242 entries shown, 202 left out (0 of them beyond the err%)."), std::string::npos);
    // A height that reads: forty bars, the axes, the title, the legend and the note.
    const int line = QFontMetrics(ChartFont({',', 10})).height();
    const QImage image(QString::fromStdString(png));
    EXPECT_LE(image.height(), static_cast<int>(40 * 1.35 * line) + 24 * line);
    // So does the batch picture.
    std::ostringstream err;
    const std::string batch = directory.File("compare.svg");
    EXPECT_EQ(RunCompareChart(older, newer, batch, err), 0) << err.str();
    EXPECT_NE(ReadBytes(batch).find("202 left out"), std::string::npos);
}

TEST_F(ChartWindowTest, EmptyViewsShowTheirHintAndSaveChartSaysSoBeforeAnyDialog) {
    // A session without results, and a run whose every candidate failed: no axes, a hint.
    RunResults failed = ChartRunFixture();
    std::erase_if(failed.Candidates, [](const CandidateResult& c) { return c.Name != FailedName; });
    RunResults none = ChartRunFixture();
    none.Candidates.clear();
    const struct {
        RunResults Run;
        const char* Note;
    } cases[] = {{none, "No results yet: run a benchmark, or open a benchmark JSON file."},
                 {failed, "No candidate has figures of both workloads, so there is no chart.\nFailed candidates (1):"}};
    window.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Note);
        window.SetRun(ChartRunOf(c.Run));
        window.ShowView(ChartViewKind::Candidates);
        EXPECT_TRUE(window.Charts(ChartViewKind::Candidates).empty());
        EXPECT_TRUE(window.Note(ChartViewKind::Candidates).startsWith(c.Note)) << window.Note(ChartViewKind::Candidates).toStdString();
        EXPECT_FALSE(window.ShowsChart());
        EXPECT_EQ(window.ViewText(), "");
        // Save Chart says so in a message, and no file dialog comes.
        QStringList dialogs;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            dialogs << (modal ? modal->metaObject()->className() : "none");
            if (auto* box = qobject_cast<QMessageBox*>(modal)) dialogs << box->text();
            if (modal) modal->close();
        });
        window.findChild<QPushButton*>("SaveChartButton")->click();
        EXPECT_EQ(dialogs, (QStringList{"QMessageBox", "The view shows no chart to save."}));
        EXPECT_EQ(window.StatusText(), "The view shows no chart to save.");
    }
    EXPECT_TRUE(window.Charts(ChartViewKind::Alignment).empty());
    EXPECT_EQ(window.Note(ChartViewKind::Alignment), "No copy a to d of an algorithm has figures, so there is nothing to compare.");
    window.close();
}

TEST_F(ChartWindowTest, OpenRunListsTheResultFilesWithWholeNamesTheirKindAndDate) {
    const QString before = QDir::currentPath();
    struct Back {
        QString Path;
        ~Back() { QDir::setCurrent(Path); }
    } back{before};
    const std::string benchmark = "UpperCase_3.6.5_Benchmark_SSE2_Intel_F6_M142_host_20261223-111500.json";
    const std::string rank = "UpperCase_3.6.5_Rank_SSE2_Intel_F6_M142_host_20261223-121500.json";
    WriteBenchmarkJson(directory.File(benchmark), ChartRunFixture());
    WriteBenchmarkJson(directory.File(rank), ChangedChartRunFixture());
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(directory.Path().string())));
    window.show();
    std::vector<std::vector<std::string>> listed;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QTreeWidget*>("RunFileList");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->viewport()->width() > 100; }, 10000))
            << "the list of run files was not shown within 10 s";
        QApplication::processEvents();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            std::vector<std::string> row;
            for (int c = 0; c < 3; ++c) {
                row.push_back(item->text(c).toStdString());
                // Each column as wide as its text, the names inside what the list shows (on the
                // test's small screen the others may lie beyond it).
                EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(item->text(c))) << row.back();
                if (c == 0) {
                    EXPECT_LE(list->columnWidth(c), list->viewport()->width()) << row.back() << " reaches past the list";
                }
            }
            listed.push_back(row);
        }
        dialog->grab().save(QString::fromStdString(BuildDir + "/chart-open-run.png"));
        // The benchmark file (the second row) opened.
        list->setCurrentItem(list->topLevelItem(1));
        dialog->findChild<QPushButton*>("OpenRunFileButton")->click();
    });
    window.findChild<QPushButton*>("OpenRunButton")->click();
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{{rank, "Rank", "2026-12-23 12:15:00"},
                                                             {benchmark, "Benchmark", "2026-12-23 11:15:00"}}));
    EXPECT_EQ(window.StatusText().toStdString(), "Results of " + directory.File(benchmark));
    EXPECT_EQ(window.Charts(ChartViewKind::Candidates).size(), 2);
    window.close();
}

TEST_F(ChartWindowTest, AFileThatIsNoJsonIsToldInTheProgramsWords) {
    const std::string text = directory.File("notes.json");
    WriteBytes(text, "UpperCase_VAM_SSE2_7_a\t0\t45\t40\t85\n");
    EXPECT_FALSE(window.OpenRun(text));
    EXPECT_EQ(window.Note(ChartViewKind::Candidates).toStdString(),
              "File \"" + text + "\" is not a JSON file: its text is no JSON from line 1, column 1 on.");
}

}  // namespace
}  // namespace casewright::testing

namespace casewright::testing {
namespace {

// The chart window on small screens with a normal and a large font, in a process of its own per
// case (scaling is read when the first application starts), on an offscreen screen of the case's
// size whose windows get a frame: the window and its frame lie inside the screen's room, and
// every button of its bar lies whole inside the window. With CASEWRIGHT_FIT_DISPLAY set the
// cases run on that X display and its window manager instead (a screen of the case's size, for
// instance Xvfb with openbox), where the frame is the window manager's own.
struct FitCase {
    const char* Name;
    int Width, Height;  // the screen in device pixels
    const char* ScaleFactor;
    const char* FontDpi;
    bool RankFits;  // a Rank of 20 shows all its rows on this screen
    bool AlignmentFits;  // both charts of the Alignment view lie side by side inside the window
};

// A Rank of the table's first `count` candidates, each a little slower than the one before,
// ties among neighbours.
RankResult TableRank(int count) {
    std::vector<RankMember> members;
    std::vector<PerWorkload<std::vector<double>>> rounds(static_cast<std::size_t>(count));
    PerWorkload<std::vector<double>> baseline;
    for (int m = 0; m < count; ++m) members.push_back({CandidateTable()[static_cast<std::size_t>(m)].Name, m, "0", nullptr});
    for (int r = 0; r < 12; ++r) {
        for (int m = 0; m < count; ++m) {
            const double ns = 14 + 0.4 * m + 0.3 * ((r + m) % 3);
            rounds[static_cast<std::size_t>(m)][Workload::Bench1].push_back(ns);
            rounds[static_cast<std::size_t>(m)][Workload::Bench2].push_back(ns * 1.3);
        }
        baseline[Workload::Bench1].push_back(2);
        baseline[Workload::Bench2].push_back(1);
    }
    RankRunSettings settings;
    settings.Seed = 3;
    RankResult rank = RankRounds(members, rounds, baseline, settings);
    rank.Rounds = 12;
    return rank;
}


// Lets GoogleTest print the case by its name in messages instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FitCase& c) { return out << c.Name; }

// Tells the two processes apart: when it is set, the code runs in the child.
constexpr const char* FitCaseVariable = "CASEWRIGHT_CHART_WINDOW_FIT_CASE";

// Has no members on purpose of order: the fixture of the other tests creates an application, and
// here that must wait until the environment of the case is set.
class ChartWindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ChartWindowFit, OpensInsideTheScreenWithItsFrameAndEveryButtonShown) {
    const FitCase& c = GetParam();
    if (!std::getenv(FitCaseVariable)) {
        const std::string output = testing::RunCurrentTestInChild({{FitCaseVariable, c.Name}});
        // What the case measured, for the test's log.
        for (std::size_t at = output.find("rows in view"); at != std::string::npos; at = output.find("rows in view", at + 1)) {
            const std::size_t begin = output.rfind('\n', at) + 1;
            std::printf("%s\n", output.substr(begin, output.find('\n', at) - begin).c_str());
        }
        return;
    }
    TemporaryDirectory directory;
    const std::string config = directory.File("screen.json");
    WriteBytes(config, "{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, "
                       "\"width\": " + std::to_string(c.Width) + ", \"height\": " + std::to_string(c.Height) +
                       ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    for (const char* name : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING"}) qunsetenv(name);
    if (c.ScaleFactor) qputenv("QT_SCALE_FACTOR", c.ScaleFactor);
    if (c.FontDpi) qputenv("QT_FONT_DPI", c.FontDpi);
    const char* display = std::getenv("CASEWRIGHT_FIT_DISPLAY");
    if (display) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display);
    } else {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    }
    int argc = 1;
    char name[] = "casewright-test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    StartModules();

    RunResults run = ChartRunFixture();
    ChartWindow window;
    window.SetStyle({',', QApplication::font().pointSize()});
    window.SetRun(ChartRunOf(run));
    window.SetRank(TableRank(20));
    window.show();
    // A window manager frames the window a moment after it is shown, and the window fits itself
    // again then: wait until it is framed and inside the screen, at most 30 seconds (what did
    // not come by then is told below).
    const auto settled = [&] {
        return window.frameGeometry().height() > window.height() &&
               window.screen()->availableGeometry().contains(window.frameGeometry());
    };
    static_cast<void>(QTest::qWaitFor(settled, 30000));
    QApplication::processEvents();
    if (display) {
        EXPECT_EQ(window.screen()->size(), QSize(c.Width, c.Height) / window.devicePixelRatioF())
            << "the display's screen is not the case's";
    }
    const QRect room = window.screen()->availableGeometry();
    const QRect outside = window.frameGeometry();
    EXPECT_GT(outside.height(), window.height()) << "the screen gives no frame";
    EXPECT_TRUE(room.contains(outside)) << outside.x() << "," << outside.y() << " " << outside.width() << "x"
                                        << outside.height() << " on " << room.width() << "x" << room.height();
    for (const char* button : {"OpenRunButton", "CompareFilesButton", "LatestTwoButton", "CopyButton", "SaveChartButton"}) {
        auto* widget = window.findChild<QPushButton*>(button);
        ASSERT_NE(widget, nullptr) << button;
        EXPECT_TRUE(widget->isVisible()) << button;
        const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << button << " at " << inWindow.x() << "," << inWindow.y();
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << button;
    }

    // Each view's charts side by side inside the page, their axes in view, and every row shown
    // where the rows fit at a line and a little each: the fixture's 8 candidates and the Rank's
    // 20 members; the 121 candidates of a whole run scroll through the rows with the axis kept.
    const auto shoot = [&](const std::string& what) {
        window.grab().save(QString::fromStdString(BuildDir + "/chart-window-fit-" + c.Name + "-" + what + ".png"));
        if (display) {
            // Painted and sent to the server before the screen is read back on the same connection.
            window.repaint();
            window.screen()->grabWindow(0).save(
                QString::fromStdString(BuildDir + "/chart-window-fit-" + c.Name + "-" + what + "-screen.png"));
        }
    };
    RunResults all = ChartRunFixture();
    all.Candidates.clear();
    for (const CandidateRow& candidate : CandidateTable()) {
        const int row = static_cast<int>(all.Candidates.size());
        all.Candidates.push_back(ScriptedCandidate(candidate.Name, row, "0", 14 + 0.2 * row, 15 + 0.3 * row, 0.003));
    }
    const struct {
        const char* What;
        ChartViewKind View;
        int Rows;
        bool MustFit;  // all rows in view on this screen
    } views[] = {{"candidates", ChartViewKind::Candidates, 8, true},
                 // Its names carry the best copy: at 1.5x the two charts are wider than the window.
                 {"alignment", ChartViewKind::Alignment, 5, c.AlignmentFits},
                 {"rank", ChartViewKind::Rank, 20, c.RankFits},
                 {"candidates-121", ChartViewKind::Candidates, CandidateCount, false}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.What);
        if (v.Rows == CandidateCount) window.SetRun(ChartRunOf(all));
        window.ShowView(v.View);
        QApplication::processEvents();
        const QList<QChart*> charts = window.Charts(v.View);
        ASSERT_EQ(charts.size(), 2);
        QWidget* page = window.Content(v.View)->parentWidget();  // the scroll area's viewport
        const QRect pageRect(page->mapTo(&window, QPoint(0, 0)), page->size());
        int shownRows = 0;
        for (QChart* chart : charts) {
            auto* view = qobject_cast<QWidget*>(chart->scene()->views().value(0));
            ASSERT_NE(view, nullptr);
            const QRect inWindow(view->mapTo(&window, QPoint(0, 0)), view->size());
            // Side by side inside the page, or the page scrolls sideways to them.
            auto* scroll = qobject_cast<QScrollArea*>(page->parentWidget());
            ASSERT_NE(scroll, nullptr);
            EXPECT_TRUE(v.MustFit ? pageRect.contains(inWindow) : pageRect.contains(inWindow) || scroll->horizontalScrollBar()->maximum() > 0)
                << chart->title().toStdString() << " at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width()
                << "x" << inWindow.height() << " outside the page " << pageRect.width() << "x" << pageRect.height();
            // The axis below the plot area, inside the view.
            EXPECT_LT(chart->plotArea().bottom() + 2 * window.fontMetrics().height(), view->height());
            shownRows = static_cast<int>(RowNameItems(chart).size());
        }
        QScrollBar* rows = window.RowScrollBar(v.View);
        std::printf("%s %s: %d of %d rows in view, free room %dx%d\n", c.Name, v.What, shownRows, v.Rows,
                    room.width(), room.height());
        if (v.MustFit) {
            EXPECT_EQ(shownRows, v.Rows);
            EXPECT_FALSE(rows->isVisible());
        } else if (shownRows < v.Rows) {
            EXPECT_TRUE(rows->isVisible());
            EXPECT_EQ(rows->maximum(), v.Rows - shownRows);
        }
        shoot(v.What);
        if (rows->isVisible()) {
            rows->setValue(rows->maximum());
            QApplication::processEvents();
            EXPECT_EQ(RowNameItems(charts[0]).back(), TopDown(CategoriesOf(charts[0])).back()) << "scrolled to the last row";
            shoot(std::string(v.What) + "-scrolled");
        }
    }

    // The Profile view: its button, its chart with the axis and legend in view, and its table
    // below with every column heading readable, all inside the window.
    const std::string profile = directory.File("UpperCase_3.6.5.129_Profile_Fit_20270104-120000.json");
    WriteBenchmarkJson(profile, ProfileFixture());
    ASSERT_TRUE(window.OpenProfile(profile)) << window.Note(ChartViewKind::Profile).toStdString();
    QApplication::processEvents();
    const auto inside = [&](QWidget* widget, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_TRUE(widget->isVisible()) << what;
        const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.rect().contains(inWindow))
            << what << " at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x" << inWindow.height();
    };
    auto* openProfile = window.findChild<QPushButton*>("OpenProfileButton");
    inside(openProfile, "OpenProfileButton");
    EXPECT_GE(openProfile->width(), openProfile->sizeHint().width());
    const QList<QChart*> profileCharts = window.Charts(ChartViewKind::Profile);
    ASSERT_EQ(profileCharts.size(), 1);
    auto* profileView = qobject_cast<QWidget*>(profileCharts[0]->scene()->views().value(0));
    inside(profileView, "the profile's chart");
    // Room for the plot: a fifth of the window's height at least, the axis labels below it.
    EXPECT_GE(profileCharts[0]->plotArea().height(), window.height() / 5.0);
    EXPECT_LT(profileCharts[0]->plotArea().bottom() + 2 * window.fontMetrics().height(), profileView->height());
    QTableWidget* table = window.ProfileTableWidget();
    inside(table, "the profile's table");
    // A few rows of the table in view.
    EXPECT_GE(table->viewport()->height(), 3 * table->verticalHeader()->defaultSectionSize());
    std::printf("%s profile: plot %dx%d, table %dx%d\n", c.Name, static_cast<int>(profileCharts[0]->plotArea().width()),
                static_cast<int>(profileCharts[0]->plotArea().height()), table->width(), table->height());
    shoot("profile");
}

INSTANTIATE_TEST_SUITE_P(Screens, ChartWindowFit,
                         ::testing::Values(FitCase{"1366x768-1.5x", 1366, 768, "1.5", nullptr, true, false},
                                           FitCase{"1366x768-font-1.5x", 1366, 768, nullptr, "144", true, false},
                                           FitCase{"1024x768-1x", 1024, 768, nullptr, nullptr, true, true}),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             std::string name = info.param.Name;
                             for (char& ch : name) {
                                 if (ch == '-' || ch == '.' || ch == 'x') ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace casewright::testing
