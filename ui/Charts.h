// The Qt Charts of the chart views, built from the toolkit-free view data, the pictures drawn
// with QPainter where Qt Charts has no such chart, and their rendering into PNG or SVG files,
// with or without a window on the screen.
#pragma once

#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/ChartData.h"
#include "results/ChartRank.h"

class QPainter;

namespace casewright {

// What the charts follow of the main window.
struct ChartStyle {
    char DecimalSeparator = '.';
    int FontPointSize = 0;  // 0: the application font's size
};

// A picture drawn with QPainter instead of Qt Charts, the same routine on the screen and into
// a file: its size, the drawing from (0, 0) of the part asked for (picture coordinates; what
// lies outside it may be left out), and the tooltip at a point ("" for none). Where a window
// keeps the headings in view while the picture scrolls: above StillTop (title, legend) nothing
// scrolls; from StillTop to FrozenTop (the column headings) only sideways; left of FrozenLeft
// (the row headings), below FrozenTop, only up and down. All 0: the picture scrolls whole.
struct PaintedPicture {
    QSize Size;
    std::function<void(QPainter&, const QRect& part)> Paint;
    std::function<QString(QPoint)> ToolTip;
    int StillTop = 0, FrozenTop = 0, FrozenLeft = 0;
};

// The charts of one view side by side (one per workload where a view shows both), or its
// painted picture, and the text shown below them. Each chart has Rows rows (candidates,
// algorithms, entries), its names drawn by the chart beside its plot area (RowNameItems).
// ChartWidth and Height: the size of one chart in a picture, every row RowHeight high and the
// chart's title, legend and axes in room measured on the chart as laid out in its font.
// MinimumWidth and WindowRowHeight: the least a window gives a chart and a row; a window shows
// as many rows as fit (ShowRows) and scrolls through the rest, its axis in view.
struct ViewCharts {
    std::vector<std::unique_ptr<QChart>> Charts;
    std::optional<PaintedPicture> Painted;
    QString Note;
    int ChartWidth = 0;
    int Height = 0;
    int Rows = 0;
    int RowHeight = 0;
    int WindowRowHeight = 0;
    int MinimumWidth = 0;
    int AroundHeight = 0;  // of a chart's height what is not its plot area
};

// The series are named so that tests and the legend tell them apart.
inline constexpr char BaselineSegmentName[] = "baseline";
inline constexpr char SpreadSegmentName[] = "up to median";  // from the best time
inline constexpr char BaselineLineName[] = "baseline best";
inline constexpr char ErrMarkerName[] = "largest err% of the copies";
inline constexpr char FasterSetName[] = "faster, beyond both runs' err%";
inline constexpr char SlowerSetName[] = "slower, beyond both runs' err%";
inline constexpr char WithinSetName[] = "within the err%";
inline constexpr char RankBelowSetName[] = "below the interval";  // transparent, up to the interval
inline constexpr char RankIntervalSetName[] = "95 % interval";
inline constexpr char RankMedianName[] = "median";
inline constexpr char RankGroupShadeName[] = "rank group";  // a band behind every other group

// The font of the charts: the application font at the style's size.
QFont ChartFont(const ChartStyle& style);
// The colour of a family's bars, of the Compare view's sets.
QColor FamilyColor(CandidateFamily family);
QColor FasterColor();
QColor SlowerColor();
QColor WithinColor();

// Candidates: horizontal bars per workload shown, each chart fastest at the top by its own
// workload's net time; each bar stacks the part of the baseline, the net time in its family's
// colour and the best-to-median spread. A net time below zero (faster than the baseline) is
// drawn in the family's colour from the best time up to the baseline's line.
ViewCharts CandidatesCharts(const CandidatesView& view, const ChartStyle& style);
// Alignment: per algorithm its four copies' difference from the best copy in %, with a marker
// at the largest err% of the copies; one chart per view given (Bench 1, Bench 2).
ViewCharts AlignmentCharts(const std::vector<AlignmentView>& views, const ChartStyle& style);
// Compare: the relative change per entry, left of zero faster, right slower, coloured when it
// exceeds both runs' err%. For a picture the entries are PictureCompareRows(view): the changed
// ones and the largest changes first, the note saying how many were left out.
enum class ChartUse { Window, Picture };
ViewCharts CompareCharts(const CompareView& view, const ChartStyle& style, ChartUse use = ChartUse::Window);

// Rank: per workload shown one chart, fastest at the top by that workload's median, each member
// a dot at its median with its 95 % interval as a bar; every other rank group, from the first,
// on a shaded band, so members that share a group share a band; names on every chart.
ViewCharts RankCharts(const std::vector<RankViewWorkload>& view, const ChartStyle& style);
QColor RankGroupShadeColor();

// The names of a chart's rows, top first, that the chart shows at present: the text items it
// draws left of its plot area (Qt's own category labels shorten names to "..." in rows lower
// than about 1.7 lines, so the charts draw their own).
QStringList RowNameItems(QChart* chart);

// Shows the rows `first` (from the top) to first + count - 1 of every chart: each chart's
// category axis narrowed to them. A count of 0 or beyond the rows shows all.
void ShowRows(ViewCharts& charts, int first, int count);
void ShowRows(QChart* chart, int first, int count);
// The value axis is drawn at the top as well (in a picture); a window keeps its bottom axis in
// view and draws only that one.
void SetTopAxisVisible(QChart* chart, bool visible);

// The text a bar shows as its tooltip (the figures behind it); `index` counts the set's bars
// from the bottom of the chart. Empty for a bar without one.
QString BarToolTip(const QBarSet& set, int index);

// The size of the charts side by side in a picture (the window's Save Chart and the batch
// pictures alike): the charts' own size, 1000 pixels wide at least, the note not counted; a
// painted picture's own size.
QSize PictureSize(const ViewCharts& charts);

// Renders the charts side by side (or the painted picture) at PictureSize, each chart with its
// value axis repeated at the top (the picture grows by its height), the note below, into a PNG
// or an SVG file chosen by the extension (".png", ".svg", letter case ignored). Errors (another extension, a
// file that cannot be written) are raised as Error naming the file.
void SaveViewCharts(ViewCharts charts, const std::string& path);

// The Candidates view of a run (both workloads) as an image file; for batch mode after -b.
void SaveCandidatesChart(const ChartRun& run, const std::string& path, const ChartStyle& style = {});

// casewright --compare OLD NEW --chart FILE: the Compare view of the two files as an image
// file, exit code 0; a file that cannot be read or compared, or a chart that cannot be
// written: the message on `err`, no chart, exit code 2.
int RunCompareChart(const std::string& oldPath, const std::string& newPath,
                    const std::string& chartPath, std::ostream& err, const ChartStyle& style = {});

}  // namespace casewright
