// The picture of candidates against machines: a heat map of each machine's time of every
// candidate relative to that machine's fastest, drawn with QPainter by one routine for the chart
// window's Machines view and for the PNG or SVG file of `--matrix --chart`.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

#include <string>

#include "store/MachineMatrix.h"
#include "ui/Charts.h"

namespace casewright {

// The colour scale: Relative 1.0 (the machine's fastest) darkest, RelativeScaleTop and above
// palest, a sequential scale in between; a cell without a figure (NaN) is hatched grey.
inline constexpr double RelativeScaleTop = 2.0;
QColor RelativeColor(double relative);
QColor NoFigureColor();       // the ground of a cell without a figure
QColor NoFigureHatchColor();  // its hatching

// Where the picture puts its parts, from the counts and the measures of the style's font: the
// whole size, the area of the cells and one cell of a row (candidate) and column (machine).
struct MachineMatrixLayout {
    QSize Size;
    QRect Cells;
    int CellWidth = 0;
    int CellHeight = 0;
    QRect Cell(int row, int column) const;
};
MachineMatrixLayout LayOutMachineMatrix(const store::MachineMatrix& matrix, const ChartStyle& style);

// The heat map as a painted picture: a title naming the workload, the colour bar with its values
// and the swatch of "no figure", the machine tags (turned upright) above and below the columns,
// the candidate names left and right of the rows, each cell in its colour with its value in it
// as a whole number in per cent of the machine's fastest (100 the fastest, 150 half as slow again).
// A matrix without machines or candidates gives no picture and a note saying so.
ViewCharts MachineMatrixCharts(const store::MachineMatrix& matrix, const ChartStyle& style);

// Tab-separated: "Candidate" and the machine tags, then per candidate its Relative on each
// machine with three decimals ("" where the machine has no figure).
std::string MachineMatrixText(const store::MachineMatrix& matrix, char decimalSeparator);

// The picture written as PNG or SVG by the extension (letter case ignored). Another extension, a
// file that cannot be written or a matrix without machines or candidates raise Error naming
// the file.
void SaveMachineMatrixPicture(const store::MachineMatrix& matrix, const std::string& path,
                              const ChartStyle& style = {});

}  // namespace casewright
