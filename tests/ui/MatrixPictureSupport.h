// What the tests of the matrix picture share: reading a written picture back (the colour of a
// cell, the texts of an SVG file) and a small real results store of two machines whose matrix is
// known.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/MachineMatrix.h"
#include "store/StoreImport.h"
#include "store/StoreSchema.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TemporaryFiles.h"
#include "ui/MachineMatrixChart.h"

namespace casewright::testing {

// The colour most pixels of the rect have: a cell's ground around its number.
inline QColor DominantColor(const QImage& image, const QRect& rect) {
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    auto most = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor::fromRgb(most->first);
}

// The colours of the pixels inside a cell, its border of one pixel left out.
inline std::set<QRgb> ColorsIn(const QImage& image, const QRect& cell) {
    std::set<QRgb> colors;
    const QRect inside = cell.adjusted(1, 1, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) colors.insert(image.pixel(x, y) | 0xFF000000u);
    }
    return colors;
}

// Every cell of the picture in the colour of its value; a cell without a figure hatched in the
// two colours of "no figure" and nothing else.
inline void ExpectCellsColoured(const QImage& image, const store::MachineMatrix& matrix,
                                const MachineMatrixLayout& layout) {
    ASSERT_EQ(image.size(), layout.Size);
    for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) {
        for (std::size_t c = 0; c < matrix.Machines.size(); ++c) {
            const QRect cell = layout.Cell(static_cast<int>(r), static_cast<int>(c));
            const double v = matrix.Relative[r][c];
            if (std::isnan(v)) {
                const std::set<QRgb> expected = {NoFigureColor().rgb(), NoFigureHatchColor().rgb()};
                EXPECT_EQ(ColorsIn(image, cell), expected) << "cell " << r << "," << c;
            } else {
                EXPECT_EQ(DominantColor(image, cell), RelativeColor(v)) << "cell " << r << "," << c << ": " << v;
            }
        }
    }
}

// The texts of an SVG file's <text> elements.
inline std::vector<std::string> SvgTexts(const std::string& path) {
    std::vector<std::string> texts;
    QXmlStreamReader reader(QByteArray::fromStdString(ReadBytes(path)));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QStringLiteral("text")) {
            texts.push_back(reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString());
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

// A results store of two machines made by importing the program's files into `path`: a
// benchmark result file of AMD_64 (scores) and a Benchmark JSON file of SSE2_Intel_F6_M158
// (ns per call). Its Bench 1 matrix is SmallFleetBench1().
inline void WriteSmallFleetStore(const std::string& path, const TemporaryDirectory& files) {
    using namespace store::testing;
    WriteText(files.File("UpperCase_3.6.5.129_Benchmark_AMD_64.txt"),
              ResultBlock("benchmark", "12/24/26 09:00:00", "AMD Athlon 64",
                          {"UpperCase_RTL_GEN_a\t4\t100\t300\t400", "UpperCase_RTL_GEN_b\t8\tFailed\t9999\t9999",
                           "UpperCase_VAM_SSE2_6_a\t4\t125\t300\t425"}));
    WriteText(files.File("UpperCase_3.6.5.129_Benchmark_SSE2_Intel_F6_M158_20261224-120000.json"),
              BenchmarkJson("2026-12-24T12:00:00+01:00", "Intel Core i7",
                            {Candidate("UpperCase_RTL_GEN_a", "4", 10, 20), Candidate("UpperCase_RTL_GEN_b", "8", 15, 20),
                             Candidate("UpperCase_VAM_SSE2_6_a", "4", 30, 20)}));
    const std::unique_ptr<store::Database> database = store::OpenResultsStore(path);
    for (const store::ImportReport& report : store::ImportPaths(*database, {files.Path().string()})) {
        ASSERT_EQ(report.Outcome, store::ImportOutcome::Added) << report.Text();
    }
}

inline store::MachineMatrix SmallFleetBench1() {
    const double none = std::numeric_limits<double>::quiet_NaN();
    store::MachineMatrix matrix;
    matrix.Workload = "Bench1";
    matrix.Machines = {"AMD_64", "SSE2_Intel_F6_M158"};
    matrix.Candidates = {"UpperCase_RTL_GEN_a", "UpperCase_RTL_GEN_b", "UpperCase_VAM_SSE2_6_a"};
    matrix.Relative = {{1.0, 1.0}, {none, 1.5}, {1.25, 3.0}};
    return matrix;
}

// The same matrix, NaN equal to NaN.
inline bool SameMatrix(const store::MachineMatrix& a, const store::MachineMatrix& b) {
    if (a.Workload != b.Workload || a.Machines != b.Machines || a.Candidates != b.Candidates) return false;
    if (a.Relative.size() != b.Relative.size()) return false;
    for (std::size_t r = 0; r < a.Relative.size(); ++r) {
        if (a.Relative[r].size() != b.Relative[r].size()) return false;
        for (std::size_t c = 0; c < a.Relative[r].size(); ++c) {
            const double x = a.Relative[r][c], y = b.Relative[r][c];
            if (!(std::isnan(x) && std::isnan(y)) && std::abs(x - y) > 1e-12) return false;
        }
    }
    return true;
}

}  // namespace casewright::testing
