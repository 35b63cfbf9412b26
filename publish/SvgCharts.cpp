/*
 * Turns measured times into self-contained SVG strings that a page can embed. Each chart function
 * first finds the largest value or the grid size, derives a scale from it, opens the svg element
 * through Open, then appends shapes in painting order, so what is written later lies on top.
 * Coordinates pass through N and visible text through Html, and times are worded by Nanoseconds.
 * Nothing is kept between calls. Colours other than the heat map's cells come from the page's
 * style sheet by class name.
 */
#include "publish/SvgCharts.h"

#include <algorithm>
#include <cmath>

#include "publish/WebText.h"

namespace casewright::publish {

namespace {

// One decimal keeps the markup short and is fine enough for coordinates in these view boxes.
std::string N(double value) { return Fixed(value, 1); }

// Compared with the whole series: 12 points all get dots, 13 get none.
constexpr std::size_t DotsUpTo = 12;

// The title is written twice, as an attribute and as an element; Html also escapes quotes, so one
// escaping serves both. The caller must append the closing svg tag.
std::string Open(double width, double height, const std::string& title) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 " + N(width) + " " + N(height) +
           "\" width=\"" + N(width) + "\" role=\"img\" aria-label=\"" + Html(title) + "\"><title>" + Html(title) +
           "</title>";
}

// A round upper end of an axis from 0 to at least `top`.
double AxisTop(double top) {
    // Written as a negation so that NaN lands here as well as zero and negatives; the 1 keeps
    // callers from dividing by zero.
    if (!(top > 0)) return 1;
    // The power of ten at or below top: for 315 the step is 100, and 1, 2 and 2.5 times that fall
    // short, so the axis ends at 500.
    const double step = std::pow(10.0, std::floor(std::log10(top)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * step >= top) return m * step;
    // Reached only if rounding in log10 or pow leaves ten steps just short of top.
    return 10 * step;
}

}  // namespace

std::string TimeChartSvg(const std::string& title, const std::vector<ChartPoint>& points) {
    const double width = 480, height = 220, left = 64, right = 16, top = 24, bottom = 40;
    double highest = 0;
    for (const ChartPoint& p : points) highest = std::max({highest, p.Ns, p.HighNs});
    // The 5 % of headroom keeps the highest point off the upper edge: a highest of 300 asks for
    // 315 and gets an axis to 500.
    const double axis = AxisTop(highest * 1.05);
    const double plotW = width - left - right, plotH = height - top - bottom;
    const auto x = [&](std::size_t i) {
        // A single point is centred, since dividing by size minus one would divide by zero. Three
        // points stand at 64, 264 and 464.
        return points.size() < 2 ? left + plotW / 2 : left + plotW * static_cast<double>(i) / static_cast<double>(points.size() - 1);
    };
    // SVG's y grows downwards, so the value is subtracted: 0 ns lies at 180 and the axis end at
    // 24.
    const auto y = [&](double ns) { return top + plotH * (1 - ns / axis); };
    std::string svg = Open(width, height, title);
    svg += "<text class=\"caption\" x=\"" + N(left) + "\" y=\"16\">" + Html(title) + "</text>";
    for (int tick = 0; tick <= 4; ++tick) {
        const double ns = axis * tick / 4;
        svg += "<line class=\"grid\" x1=\"" + N(left) + "\" x2=\"" + N(width - right) + "\" y1=\"" + N(y(ns)) + "\" y2=\"" +
               N(y(ns)) + "\"/><text class=\"tick\" x=\"" + N(left - 6) + "\" y=\"" + N(y(ns) + 4) +
               "\" text-anchor=\"end\">" + Html(Nanoseconds(ns)) + "</text>";
    }
    if (!points.empty()) {
        std::string band;
        // The band is one closed outline: along the high ends from left to right, then back along
        // the low ends. Running both the same way would make the polygon cross itself.
        for (std::size_t i = 0; i < points.size(); ++i) band += N(x(i)) + "," + N(y(points[i].HighNs)) + " ";
        // The index is unsigned, so it is tested before the decrement; a test for i >= 0 would
        // never end.
        for (std::size_t i = points.size(); i-- > 0;) band += N(x(i)) + "," + N(y(points[i].LowNs)) + " ";
        svg += "<polygon class=\"band\" points=\"" + band + "\"/>";
        std::string line;
        for (std::size_t i = 0; i < points.size(); ++i) line += N(x(i)) + "," + N(y(points[i].Ns)) + " ";
        svg += "<polyline class=\"line\" points=\"" + line + "\"/>";
        // Each run's figures as a dot with its title where there are few; the table beside tells the rest.
        for (std::size_t i = 0; i < points.size() && points.size() <= DotsUpTo; ++i)
            svg += "<circle class=\"dot\" cx=\"" + N(x(i)) + "\" cy=\"" + N(y(points[i].Ns)) + "\" r=\"3\"><title>" +
                   Html(points[i].Label + ": " + Nanoseconds(points[i].Ns) + " (" + Nanoseconds(points[i].LowNs) + " to " +
                        Nanoseconds(points[i].HighNs) + ")") +
                   "</title></circle>";
        // The first and the last run's dates under the axis, one line each.
        svg += "<text class=\"tick\" x=\"" + N(left) + "\" y=\"" + N(height - 22) + "\">first: " + Html(points.front().Label) + "</text>";
        // With one run, first and last are the same and the date is written once.
        if (points.size() > 1)
            svg += "<text class=\"tick\" x=\"" + N(width - right) + "\" y=\"" + N(height - 6) + "\" text-anchor=\"end\">last: " +
                   Html(points.back().Label) + "</text>";
    }
    return svg + "</svg>";
}

std::string BarChartSvg(const std::string& title, const std::vector<ChartBar>& bars) {
    const double rowH = 16, left = 230, right = 90, top = 28, width = 640;
    const double height = top + rowH * static_cast<double>(bars.size()) + 8;
    double highest = 0;
    for (const ChartBar& b : bars) highest = std::max(highest, b.Ns);
    // The longest bar fills the 320 units between the margins: with a highest of 200 ns the scale
    // is 1.6, so 50 ns is 80 wide. Zero stands in when there is nothing to scale by.
    const double scale = highest > 0 ? (width - left - right) / highest : 0;
    std::string svg = Open(width, height, title);
    svg += "<text class=\"caption\" x=\"4\" y=\"16\">" + Html(title) + "</text>";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double y = top + rowH * static_cast<double>(i);
        // At least one unit wide, so a tiny or zero time still shows a mark.
        const double w = std::max(1.0, bars[i].Ns * scale);
        // Labels end at the left margin. One longer than 34 bytes keeps its first 33 and gains an
        // ellipsis, so it fits that margin.
        svg += "<text class=\"tick\" x=\"" + N(left - 6) + "\" y=\"" + N(y + 11) + "\" text-anchor=\"end\">" +
               Html(bars[i].Label.size() > 34 ? bars[i].Label.substr(0, 33) + "\xE2\x80\xA6" : bars[i].Label) +
               "</text><rect class=\"bar\" x=\"" + N(left) + "\" y=\"" + N(y + 2) + "\" width=\"" + N(w) +
               "\" height=\"" + N(rowH - 4) + "\"/><text class=\"tick\" x=\"" + N(left + w + 4) + "\" y=\"" + N(y + 11) +
               "\">" + Html(Nanoseconds(bars[i].Ns)) + "</text>";
    }
    return svg + "</svg>";
}

// Relative must hold a row per candidate and, in it, a column per machine, in the order of the two
// name lists, because the loops index it by their positions.
std::string HeatMapSvg(const store::MachineMatrix& matrix) {
    const double cellW = 16, cellH = 12, left = 220, top = 120;
    // Room to the right for the last machines' slanted names.
    const double width = left + cellW * static_cast<double>(matrix.Machines.size()) + 72;
    const double height = top + cellH * static_cast<double>(matrix.Candidates.size()) + 8;
    std::string svg = Open(width, height, "Candidates against machines, " + matrix.Workload +
                                              ": time per call over the machine's fastest");
    for (std::size_t c = 0; c < matrix.Machines.size(); ++c) {
        const double x = left + cellW * static_cast<double>(c) + cellW / 2 + 3;
        const std::string& tag = matrix.Machines[c];
        svg += "<text class=\"tick\" transform=\"translate(" + N(x) + "," + N(top - 4) + ") rotate(-60)\">" +
               Html(tag.size() > 22 ? tag.substr(0, 21) + "\xE2\x80\xA6" : tag) + "</text>";
    }
    for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) {
        const double y = top + cellH * static_cast<double>(r);
        const std::string& name = matrix.Candidates[r];
        svg += "<text class=\"tick small\" x=\"" + N(left - 4) + "\" y=\"" + N(y + 10) + "\" text-anchor=\"end\">" +
               Html(name.size() > 34 ? name.substr(0, 33) + "\xE2\x80\xA6" : name) + "</text>";
        for (std::size_t c = 0; c < matrix.Machines.size(); ++c) {
            const double value = matrix.Relative[r][c];
            std::string fill = "#ddd";
            // A cell without a usable ratio keeps the grey; the test also keeps zero, negatives
            // and NaN out of log2.
            if (std::isfinite(value) && value > 0) {
                // The logarithm runs from 0 at ratio 1 to 1 at ratio 2, and the clamp holds all
                // beyond at red. A ratio of 1.5 gives about 0.585, hence hue 50 and lightness 48
                // %.
                const double t = std::clamp(std::log2(value), 0.0, 1.0);
                fill = "hsl(" + Fixed(120 * (1 - t), 0) + ",65%," + Fixed(42 + 10 * t, 0) + "%)";
            }
            // One unit less than the cell each way leaves a thin gap between neighbours.
            svg += "<rect x=\"" + N(left + cellW * static_cast<double>(c)) + "\" y=\"" + N(y) + "\" width=\"" + N(cellW - 1) +
                   "\" height=\"" + N(cellH - 1) + "\" fill=\"" + fill + "\"/>";
        }
    }
    return svg + "</svg>";
}

}  // namespace casewright::publish
