/*
 * Runs the text comparison first and draws the chart only if that returned 0, so a failed chart
 * still leaves the text printed.
 */
#include "ui/CompareCommand.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "results/CompareRuns.h"
#include "results/RunFigures.h"
#include "ui/BatchMode.h"
#include "ui/Charts.h"
#include "ui/PictureApplication.h"

namespace casewright {

std::optional<int> RunCompareCommand(int argc, char** argv) {
    const std::vector<std::string> parameters(argv + 1, argv + argc);
    if (parameters.empty() || parameters[0] != CompareOption) return std::nullopt;
    // With the name stripped, five is option, two files, --chart and its file; `--compare a b
    // --chart` has four and gets the usage message.
    const bool chart = parameters.size() == 5 && parameters[3] == ChartOption;
    if (parameters.size() != 3 && !chart) {
        std::cerr << "casewright: usage: casewright " << CompareOption << " OLD.json NEW.json ["
                  << ChartOption << " FILE.png|FILE.svg]\n";
        return 2;
    }
    const int code = RunCompare(parameters[1], parameters[2], std::cout, std::cerr);
    if (code != 0 || !chart) return code;
    std::cout.flush();
    // Made only for a chart; it must live until RunCompareChart returns, because Qt needs an
    // application object for fonts.
    const PictureApplication application;
    return RunCompareChart(parameters[1], parameters[2], parameters[4], std::cerr,
                           ChartStyle{LocaleDecimalSeparator(), 0});
}

}  // namespace casewright
