// The Qt Charts of the three chart views, built from the toolkit-free view data, and their
// rendering into PNG or SVG files, with or without a window on the screen.
#pragma once

#include <QChart>
#include <QFont>
#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "results/ChartData.h"

namespace casewright {

// What the charts follow of the main window.
struct ChartStyle {
    char DecimalSeparator = '.';
    int FontPointSize = 0;  // 0: the application font's size
};

// The charts of one view side by side (one per workload where a view shows both), the text
// shown below them, and the height that gives every bar room for its label.
struct ViewCharts {
    std::vector<std::unique_ptr<QChart>> Charts;
    QString Note;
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

// The font of the charts: the application font at the style's size.
QFont ChartFont(const ChartStyle& style);
// The colour of a family's bars, of the Compare view's sets.
QColor FamilyColor(CandidateFamily family);
QColor FasterColor();
QColor SlowerColor();
QColor WithinColor();

// Candidates: horizontal bars per workload shown, fastest at the top; each bar stacks the part
// of the baseline, the net time in its family's colour and the best-to-median spread.
ViewCharts CandidatesCharts(const CandidatesView& view, const ChartStyle& style);
// Alignment: per algorithm its four copies' difference from the best copy in %, with a marker
// at the largest err% of the copies; one chart per view given (Bench 1, Bench 2).
ViewCharts AlignmentCharts(const std::vector<AlignmentView>& views, const ChartStyle& style);
// Compare: the relative change per entry, left of zero faster, right slower, coloured when it
// exceeds both runs' err%.
ViewCharts CompareCharts(const CompareView& view, const ChartStyle& style);

// The width a picture of the charts is saved at: 700 pixels a chart, 1000 at least.
int SaveWidth(const ViewCharts& charts);

// Renders the charts side by side at the given width and their height, the note below, into
// a PNG or an SVG file chosen by the extension (".png", ".svg", letter case ignored). Errors
// (another extension, a file that cannot be written) are raised as Error naming the file.
void SaveViewCharts(ViewCharts charts, int width, const std::string& path);

// The Candidates view of a run (both workloads) as an image file; for batch mode after -b.
void SaveCandidatesChart(const ChartRun& run, const std::string& path, const ChartStyle& style = {});

// casewright --compare OLD NEW --chart FILE: the Compare view of the two files as an image
// file, exit code 0; a file that cannot be read or compared, or a chart that cannot be
// written: the message on `err`, no chart, exit code 2.
int RunCompareChart(const std::string& oldPath, const std::string& newPath,
                    const std::string& chartPath, std::ostream& err, const ChartStyle& style = {});

}  // namespace casewright
