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
// painted picture, the text shown below them, and the size of one chart that gives every bar
// room for its label, the names and the axes room for theirs (measured on the charts as laid
// out in their font).
struct ViewCharts {
    std::vector<std::unique_ptr<QChart>> Charts;
    std::optional<PaintedPicture> Painted;
    QString Note;
    int ChartWidth = 0;
    int Height = 0;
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
// exceeds both runs' err%.
ViewCharts CompareCharts(const CompareView& view, const ChartStyle& style);

// Rank: per workload shown one chart, fastest at the top by that workload's median, each member
// a dot at its median with its 95 % interval as a bar; every other rank group, from the first,
// on a shaded band, so members that share a group share a band; names on every chart.
ViewCharts RankCharts(const std::vector<RankViewWorkload>& view, const ChartStyle& style);
QColor RankGroupShadeColor();

// The text a bar shows as its tooltip (the figures behind it); `index` counts the set's bars
// from the bottom of the chart. Empty for a bar without one.
QString BarToolTip(const QBarSet& set, int index);

// The size of the charts side by side in a picture (the window's Save Chart and the batch
// pictures alike): the charts' own size, 1000 pixels wide at least, the note not counted; a
// painted picture's own size.
QSize PictureSize(const ViewCharts& charts);

// Renders the charts side by side (or the painted picture) at PictureSize, the note below, into a PNG or an SVG file
// chosen by the extension (".png", ".svg", letter case ignored). Errors (another extension, a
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
