// The site's charts as SVG written here, no chart library: a time per call over runs with its
// intervals as a band, the candidates of one run as bars, and the matrix as a heat map. Every
// text in them is escaped (Html); each chart carries its title for readers of the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/MachineMatrix.h"

namespace casewright::publish {

struct ChartPoint {
    std::string Label;  // the run's date
    double Ns = 0;
    double LowNs = 0, HighNs = 0;  // the band: a Rank's interval, else the repetitions' spread
};

// One line over runs, oldest first.
std::string TimeChartSvg(const std::string& title, const std::vector<ChartPoint>& points);

struct ChartBar {
    std::string Label;
    double Ns = 0;
};
// Horizontal bars, in the order given, the time per call at each bar's end.
std::string BarChartSvg(const std::string& title, const std::vector<ChartBar>& bars);

// Candidates (rows) against machines (columns), each cell coloured by its time over the
// machine's fastest: 1.0 green, 2.0 and beyond red; empty cells grey.
std::string HeatMapSvg(const store::MachineMatrix& matrix);

}  // namespace casewright::publish
