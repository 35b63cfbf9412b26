#include "ui/MachineMatrixChart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "platform/Error.h"

namespace casewright {

namespace {

using store::MachineMatrix;

// The sequential scale, palest (RelativeScaleTop and above) to darkest (1.0): ColorBrewer's
// YlGnBu, which stays readable in grey and for the common colour blindnesses.
constexpr QRgb ScaleStops[] = {0xFFFFD9, 0xEDF8B1, 0xC7E9B4, 0x7FCDBB, 0x41B6C4,
                               0x1D91C0, 0x225EA8, 0x253494, 0x081D58};
constexpr int StopCount = sizeof ScaleStops / sizeof ScaleStops[0];

// The values the colour bar names, and the longest texts a name and a tag keep, in average
// character widths (longer ones are shortened in the middle).
constexpr int LegendTicks = 5;
constexpr int NameChars = 48;
constexpr int TagChars = 32;
// Hatching of a cell without a figure: a line every this many pixels.
constexpr int HatchStep = 5;

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString WorkloadTitle(const std::string& workload) {
    if (workload == "Bench1") return "Bench 1";
    if (workload == "Bench2") return "Bench 2";
    return Text(workload);
}

double At(const MachineMatrix& matrix, std::size_t row, std::size_t column) {
    if (row >= matrix.Relative.size() || column >= matrix.Relative[row].size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return matrix.Relative[row][column];
}

// A cell's value as a whole number, in per cent of the machine's fastest: 100, 107, 1250.
QString CellText(double relative, char decimalSeparator) {
    return Text(ChartNumber(relative * 100, 0, decimalSeparator));
}

constexpr char LegendCaptionText[] = "% of the fastest:";
constexpr char NoFigureText[] = "no figure";
// The tick marks of the legend's bar, in pixels.
constexpr int TickLength = 3;

// The legend's i-th value: 1.00 up to RelativeScaleTop, the last with a "+".
double LegendRelative(int i) { return 1.0 + (RelativeScaleTop - 1.0) * i / (LegendTicks - 1); }
QString LegendValue(int i, char decimalSeparator) {
    return CellText(LegendRelative(i), decimalSeparator) + (i == LegendTicks - 1 ? "+" : "");
}

// The machine's fastest: the value is 1.0 up to rounding.
bool IsFastest(double relative) { return relative <= 1.0 + 1e-9; }

// The labels shortened to at most `chars` average character widths, in the middle where that
// keeps them apart; labels that would read alike (tags of one kind of machine that differ only
// in the middle) are shortened at the end instead, then at the start, and kept whole when
// neither tells them apart.
QStringList Shortened(const std::vector<std::string>& labels, const QFontMetrics& metrics, int chars) {
    QStringList shortened;
    for (const std::string& label : labels) shortened << Text(label);
    std::vector<bool> open(labels.size(), true);  // not yet told apart
    for (const Qt::TextElideMode mode : {Qt::ElideMiddle, Qt::ElideRight, Qt::ElideLeft}) {
        QStringList tried;
        std::map<QString, int> uses;
        for (const std::string& label : labels) {
            tried << metrics.elidedText(Text(label), mode, chars * metrics.averageCharWidth());
            ++uses[tried.back()];
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const qsizetype at = static_cast<qsizetype>(i);
            if (open[i] && uses[tried[at]] == 1) {
                shortened[at] = tried[at];
                open[i] = false;
            }
        }
    }
    return shortened;
}

// Everything the drawing needs, measured once.
struct Plan {
    MachineMatrixLayout Layout;
    QFont Font, Bold, TitleFont;
    int Pad = 0, Line = 0;
    QString Title;
    QPoint TitleAt;
    QRect LegendCaption, LegendBar, LegendSwatch, LegendSwatchText;
    int LegendValuesX = 0;
    int NamesWidth = 0;
    int LeftNamesX = 0, RightNamesX = 0;
    QRect TopTags, BottomTags;
    QStringList Names, Tags;
    char DecimalSeparator = '.';
};

Plan MakePlan(const MachineMatrix& matrix, const ChartStyle& style) {
    Plan plan;
    plan.DecimalSeparator = style.DecimalSeparator;
    plan.Font = ChartFont(style);
    plan.Bold = plan.Font;
    plan.Bold.setBold(true);
    plan.TitleFont = plan.Bold;
    plan.TitleFont.setPointSizeF(plan.Font.pointSizeF() * 1.2);
    const QFontMetrics metrics(plan.Font), bold(plan.Bold), title(plan.TitleFont);
    const int line = metrics.height();
    const int pad = std::max(4, line / 2);
    plan.Line = line;
    plan.Pad = pad;

    plan.Names = Shortened(matrix.Candidates, metrics, NameChars);
    plan.Tags = Shortened(matrix.Machines, metrics, TagChars);
    int names = metrics.horizontalAdvance("Candidate");
    for (const QString& name : plan.Names) names = std::max(names, metrics.horizontalAdvance(name));
    int tags = 0;
    for (const QString& tag : plan.Tags) tags = std::max(tags, metrics.horizontalAdvance(tag));
    // Every value fits its cell in bold, the fastest's type.
    int values = bold.horizontalAdvance(CellText(1.0, style.DecimalSeparator));
    for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) {
        for (std::size_t c = 0; c < matrix.Machines.size(); ++c) {
            const double v = At(matrix, r, c);
            if (!std::isnan(v)) values = std::max(values, bold.horizontalAdvance(CellText(v, style.DecimalSeparator)));
        }
    }
    MachineMatrixLayout& layout = plan.Layout;
    layout.CellWidth = std::max(line + 6, values + 8);
    layout.CellHeight = line + 4;

    // Top down: the title, the tags (the legend and what the axes are in the corner beside
    // them), the cells, the tags. The legend in the corner keeps the headings short, so that a
    // window can keep them in view.
    plan.Title = WorkloadTitle(matrix.Workload) +
                 ": time per call of each candidate in % of the machine's fastest (100)";
    plan.TitleAt = QPoint(pad, pad + title.ascent());
    const int headTop = pad + title.height() + pad;
    // The legend: its caption, the bar upright from 1.0 (top) to RelativeScaleTop and above,
    // its values to the right a line and a little apart, the swatch of "no figure" below.
    plan.LegendCaption = QRect(pad, headTop, metrics.horizontalAdvance(LegendCaptionText), line);
    plan.LegendBar = QRect(pad, plan.LegendCaption.bottom() + 1 + pad / 2 + line / 2, line, (LegendTicks - 1) * (line + line / 4) + 1);
    plan.LegendValuesX = plan.LegendBar.right() + 1 + TickLength + 2;
    int valuesWidth = 0;
    for (int i = 0; i < LegendTicks; ++i) valuesWidth = std::max(valuesWidth, metrics.horizontalAdvance(LegendValue(i, style.DecimalSeparator)));
    plan.LegendSwatch = QRect(pad, plan.LegendBar.bottom() + 1 + line / 2 + pad, line, line);
    plan.LegendSwatchText = QRect(plan.LegendSwatch.right() + 1 + pad / 2, plan.LegendSwatch.top(),
                                  metrics.horizontalAdvance(NoFigureText), line);
    const int legendWidth = std::max({plan.LegendCaption.width(), plan.LegendValuesX - pad + valuesWidth,
                                      plan.LegendSwatchText.right() + 1 - pad});
    // Below the legend, "Machine" above "Candidate".
    tags = std::max(tags, plan.LegendSwatch.bottom() + 1 - headTop + pad + 2 * line);
    names = std::max(names, legendWidth);
    plan.NamesWidth = names;

    plan.LeftNamesX = pad;
    const int cellsLeft = pad + names + pad;
    const int rows = static_cast<int>(matrix.Candidates.size());
    const int columns = static_cast<int>(matrix.Machines.size());
    plan.TopTags = QRect(cellsLeft, headTop, columns * layout.CellWidth, tags);
    layout.Cells = QRect(cellsLeft, plan.TopTags.bottom() + 1 + pad / 2, columns * layout.CellWidth,
                         rows * layout.CellHeight);
    plan.BottomTags = QRect(cellsLeft, layout.Cells.bottom() + 1 + pad / 2, layout.Cells.width(), tags);
    plan.RightNamesX = layout.Cells.right() + 1 + pad;

    const int width = std::max(plan.RightNamesX + names + pad, pad + title.horizontalAdvance(plan.Title) + pad);
    layout.Size = QSize(width, plan.BottomTags.bottom() + 1 + pad);
    return plan;
}

void FillHatched(QPainter& painter, const QRect& cell) {
    painter.fillRect(cell, NoFigureColor());
    painter.save();
    // Within the clip the painter has: a window draws the map in parts.
    painter.setClipRect(cell, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setPen(QPen(NoFigureHatchColor(), 1));
    for (int k = 0; k < cell.width() + cell.height(); k += HatchStep) {
        painter.drawLine(cell.left() + k, cell.top(), cell.left() + k - cell.height(), cell.bottom() + 1);
    }
    painter.restore();
}

QColor TextColorOn(const QColor& ground) { return ground.lightness() < 140 ? Qt::white : Qt::black; }

// Draws a tag turned upright (read from the bottom up) in a column `width` wide, from `bottom`
// upwards over `length` pixels; aligned to the bottom (next to cells below) or to the top.
void DrawUprightTag(QPainter& painter, const QString& tag, int columnLeft, int width, int bottom, int length,
                    Qt::Alignment along) {
    painter.save();
    painter.translate(columnLeft + width / 2.0, bottom);
    painter.rotate(-90);
    const int across = painter.fontMetrics().height();
    painter.drawText(QRect(0, -across / 2, length, across), along | Qt::AlignVCenter, tag);
    painter.restore();
}

void Paint(QPainter& painter, const MachineMatrix& matrix, const Plan& plan, const QRect& part) {
    const MachineMatrixLayout& layout = plan.Layout;
    // The rows and columns that reach into the part: a window draws a screenful of a large map.
    const int rowCount = static_cast<int>(plan.Names.size());
    const int columnCount = static_cast<int>(plan.Tags.size());
    const auto first = [](int from, int start, int step) { return std::max(0, (from - start) / step); };
    const int firstRow = first(part.top(), layout.Cells.top(), layout.CellHeight);
    const int lastRow = std::min(rowCount - 1, first(part.bottom(), layout.Cells.top(), layout.CellHeight));
    const int firstColumn = first(part.left(), layout.Cells.left(), layout.CellWidth);
    const int lastColumn = std::min(columnCount - 1, first(part.right(), layout.Cells.left(), layout.CellWidth));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(part, Qt::white);
    painter.setPen(Qt::black);

    painter.setFont(plan.TitleFont);
    painter.drawText(plan.TitleAt, plan.Title);

    // The legend: the bar from 1.0 at the top to RelativeScaleTop and above at the bottom.
    painter.setFont(plan.Font);
    painter.drawText(plan.LegendCaption, Qt::AlignLeft | Qt::AlignVCenter, LegendCaptionText);
    const QRect& bar = plan.LegendBar;
    for (int y = 0; y < bar.height(); ++y) {
        const double relative = 1.0 + (RelativeScaleTop - 1.0) * y / std::max(1, bar.height() - 1);
        painter.fillRect(QRect(bar.left(), bar.top() + y, bar.width(), 1), RelativeColor(relative));
    }
    painter.setPen(Qt::black);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    for (int i = 0; i < LegendTicks; ++i) {
        const int y = bar.top() + (bar.height() - 1) * i / (LegendTicks - 1);
        painter.drawLine(bar.right() + 1, y, bar.right() + TickLength, y);
        painter.drawText(QRect(plan.LegendValuesX, y - plan.Line / 2, plan.NamesWidth, plan.Line),
                         Qt::AlignLeft | Qt::AlignVCenter, LegendValue(i, plan.DecimalSeparator));
    }
    FillHatched(painter, plan.LegendSwatch);
    painter.drawRect(plan.LegendSwatch.adjusted(0, 0, -1, -1));
    painter.drawText(plan.LegendSwatchText, Qt::AlignLeft | Qt::AlignVCenter, NoFigureText);

    // The corner: what the columns and the rows are.
    const QRect corner(plan.LeftNamesX, plan.TopTags.top(), plan.NamesWidth, plan.TopTags.height());
    painter.drawText(corner.adjusted(0, 0, 0, -plan.Line), Qt::AlignRight | Qt::AlignBottom, "Machine");
    painter.setFont(plan.Bold);
    painter.drawText(corner, Qt::AlignRight | Qt::AlignBottom, "Candidate");
    painter.setFont(plan.Font);

    for (int c = firstColumn; c <= lastColumn; ++c) {
        const int left = layout.Cells.left() + c * layout.CellWidth;
        DrawUprightTag(painter, plan.Tags[c], left, layout.CellWidth, plan.TopTags.bottom() + 1,
                       plan.TopTags.height(), Qt::AlignLeft);
        DrawUprightTag(painter, plan.Tags[c], left, layout.CellWidth, plan.BottomTags.bottom() + 1,
                       plan.BottomTags.height(), Qt::AlignRight);
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        const int top = layout.Cells.top() + r * layout.CellHeight;
        const QRect left(plan.LeftNamesX, top, plan.NamesWidth, layout.CellHeight);
        const QRect right(plan.RightNamesX, top, plan.NamesWidth, layout.CellHeight);
        // Every other row's names on a light band, so the eye keeps the row across the map.
        if (r % 2 == 1) {
            painter.fillRect(left.adjusted(-plan.Pad / 2, 0, plan.Pad / 2, 0), QColor(0xF0, 0xF0, 0xF0));
            painter.fillRect(right.adjusted(-plan.Pad / 2, 0, plan.Pad / 2, 0), QColor(0xF0, 0xF0, 0xF0));
        }
        painter.setPen(Qt::black);
        painter.drawText(left, Qt::AlignRight | Qt::AlignVCenter, plan.Names[r]);
        painter.drawText(right, Qt::AlignLeft | Qt::AlignVCenter, plan.Names[r]);
        for (int c = firstColumn; c <= lastColumn; ++c) {
            // A white line of one pixel between the cells.
            const QRect cell = layout.Cell(r, c).adjusted(0, 0, -1, -1);
            const double relative = At(matrix, static_cast<std::size_t>(r), static_cast<std::size_t>(c));
            if (std::isnan(relative)) {
                FillHatched(painter, cell);
                continue;
            }
            const QColor ground = RelativeColor(relative);
            painter.fillRect(cell, ground);
            painter.setPen(TextColorOn(ground));
            painter.setFont(IsFastest(relative) ? plan.Bold : plan.Font);
            painter.drawText(cell, Qt::AlignCenter, CellText(relative, plan.DecimalSeparator));
            painter.setFont(plan.Font);
        }
    }
    painter.restore();
}

QString CellToolTip(const MachineMatrix& matrix, const MachineMatrixLayout& layout, QPoint at, char separator) {
    if (!layout.Cells.contains(at)) return {};
    const int row = (at.y() - layout.Cells.top()) / layout.CellHeight;
    const int column = (at.x() - layout.Cells.left()) / layout.CellWidth;
    const std::size_t r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    if (r >= matrix.Candidates.size() || c >= matrix.Machines.size()) return {};
    const double relative = At(matrix, r, c);
    const QString where = Text(matrix.Candidates[r]) + "\non " + Text(matrix.Machines[c]) + ": ";
    if (std::isnan(relative)) return where + "no figure";
    if (IsFastest(relative)) return where + "the machine's fastest";
    return where + CellText(relative, separator) + " % of the machine's fastest (" +
           Text(ChartNumber(relative, 3, separator)) + " times)";
}

bool IsEmpty(const MachineMatrix& matrix) { return matrix.Machines.empty() || matrix.Candidates.empty(); }

QString EmptyNote(const MachineMatrix& matrix) {
    return "No candidates against machines: the store holds no " + WorkloadTitle(matrix.Workload) + " figures.";
}

}  // namespace

QColor RelativeColor(double relative) {
    if (std::isnan(relative)) return NoFigureColor();
    // 0 at 1.0 (darkest stop), 1 at RelativeScaleTop and above (palest stop).
    const double t = std::clamp((relative - 1.0) / (RelativeScaleTop - 1.0), 0.0, 1.0);
    const double at = (1.0 - t) * (StopCount - 1);
    const int low = std::min(StopCount - 2, static_cast<int>(at));
    const double f = at - low;
    const QColor a(ScaleStops[low]), b(ScaleStops[low + 1]);
    auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor NoFigureColor() { return QColor(0xE4, 0xE4, 0xE4); }
QColor NoFigureHatchColor() { return QColor(0x9A, 0x9A, 0x9A); }

QRect MachineMatrixLayout::Cell(int row, int column) const {
    return QRect(Cells.left() + column * CellWidth, Cells.top() + row * CellHeight, CellWidth, CellHeight);
}

MachineMatrixLayout LayOutMachineMatrix(const MachineMatrix& matrix, const ChartStyle& style) {
    return MakePlan(matrix, style).Layout;
}

ViewCharts MachineMatrixCharts(const MachineMatrix& matrix, const ChartStyle& style) {
    ViewCharts result;
    if (IsEmpty(matrix)) {
        result.Note = EmptyNote(matrix);
        return result;
    }
    auto shared = std::make_shared<const MachineMatrix>(matrix);
    auto plan = std::make_shared<const Plan>(MakePlan(matrix, style));
    PaintedPicture picture;
    picture.Size = plan->Layout.Size;
    picture.Paint = [shared, plan](QPainter& painter, const QRect& part) { Paint(painter, *shared, *plan, part); };
    // The title and legend stay, the tags scroll only sideways, the names on the left only up and down.
    picture.StillTop = plan->TopTags.top();
    picture.FrozenTop = plan->Layout.Cells.top();
    picture.FrozenLeft = plan->Layout.Cells.left();
    picture.ToolTip = [shared, plan](QPoint at) {
        return CellToolTip(*shared, plan->Layout, at, plan->DecimalSeparator);
    };
    result.Painted = std::move(picture);
    result.ChartWidth = plan->Layout.Size.width();
    result.Height = plan->Layout.Size.height();
    return result;
}

std::string MachineMatrixText(const MachineMatrix& matrix, char decimalSeparator) {
    if (IsEmpty(matrix)) return {};
    std::string text = "Candidate";
    for (const std::string& tag : matrix.Machines) {
        text += '\t';
        text += tag;
    }
    text += "\n";
    for (std::size_t r = 0; r < matrix.Candidates.size(); ++r) {
        text += matrix.Candidates[r];
        for (std::size_t c = 0; c < matrix.Machines.size(); ++c) {
            const double v = At(matrix, r, c);
            // Appended piece by piece: GCC 12 warns falsely about "\t" + std::string.
            text += '\t';
            if (!std::isnan(v)) text += ChartNumber(v, 3, decimalSeparator);
        }
        text += "\n";
    }
    return text;
}

void SaveMachineMatrixPicture(const MachineMatrix& matrix, const std::string& path, const ChartStyle& style) {
    if (IsEmpty(matrix)) {
        throw Error("Cannot save the chart as \"" + path + "\": " + EmptyNote(matrix).toStdString());
    }
    SaveViewCharts(MachineMatrixCharts(matrix, style), path);
}

}  // namespace casewright
