#include "ui/Charts.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>
#include <ostream>

#include "form/ReportLog.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace casewright {

namespace {

// Height of one bar (of a group of four bars in the Alignment view) in a picture and at least
// in a window, in multiples of the font's line height. The charts draw their own row names, so
// a row needs only a little more than its name's line.
constexpr double PictureRowLines = 1.35;
constexpr double WindowRowLines = 1.0;
constexpr double PictureGroupLines = 3.2;
constexpr double WindowGroupLines = 2.3;
// A chart of a few bars keeps a plot area this high in a picture, so that its axis keeps its labels.
constexpr double MinimumPlotLines = 8;
// The plot area's width in a picture, and in a window at least, in average character widths.
constexpr int PicturePlotChars = 40;
constexpr int WindowPlotChars = 16;
constexpr int MinimumChartWidth = 700;
// A picture is this wide at least, also of one chart.
constexpr int MinimumPictureWidth = 1000;
// Between a row's name and the plot area, and around the chart, in pixels.
constexpr int NameGap = 6;
constexpr int ChartMargin = 6;

// The property of a chart that marks its row names, and the object name of its axis at the top.
constexpr char RowNameKey[] = "casewrightRowName";
constexpr char TopAxisName[] = "TopValueAxis";

// The property of a bar set that holds its bars' tooltips, bottom bar first.
constexpr char ToolTipsProperty[] = "casewrightToolTips";

QLocale LocaleFor(char decimalSeparator) {
    QLocale locale = decimalSeparator == ',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Number(double value, int decimals, const ChartStyle& style) {
    return Text(ChartNumber(value, decimals, style.DecimalSeparator));
}

// Sizes the charts: in a picture each row `pictureLines` high (MinimumPlotLines together at
// least) and the plot area PicturePlotChars wide; in a window `windowLines` a row and
// WindowPlotChars at least, with room for the title and the axis title. What the title, the
// legend, the names and the axes take around the plot area depends on the font and the texts,
// so it is measured on each chart laid out at a trial size that leaves room for everything.
void FitCharts(ViewCharts& result, int rows, double pictureLines, double windowLines, const ChartStyle& style) {
    const QFontMetrics metrics(ChartFont(style));
    result.Rows = rows;
    result.RowHeight = static_cast<int>(std::ceil(pictureLines * metrics.height()));
    result.WindowRowHeight = static_cast<int>(std::ceil(windowLines * metrics.height()));
    const int plotHeight = std::max(rows * result.RowHeight, static_cast<int>(std::ceil(MinimumPlotLines * metrics.height())));
    const int plotWidth = PicturePlotChars * metrics.averageCharWidth();
    int width = MinimumChartWidth;
    int height = 0;
    int minimum = 0;
    int around = 0;
    for (const std::unique_ptr<QChart>& chart : result.Charts) {
        // The plot area as wide as the value axis' title at least, which Qt shortens otherwise;
        // the chart as wide as its title.
        int windowPlot = WindowPlotChars * metrics.averageCharWidth();
        for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
            windowPlot = std::max(windowPlot, QFontMetrics(axis->titleFont()).horizontalAdvance(axis->titleText()) +
                                                  metrics.averageCharWidth());
        }
        // The title and the legend lie within the chart's margins, the names' room included. A
        // window keeps the title whole; a picture the legend too.
        const int margins = chart->margins().left() + chart->margins().right() + 2 * metrics.averageCharWidth();
        const int titleWidth = margins + QFontMetrics(chart->titleFont()).horizontalAdvance(chart->title());
        const int legendWidth = 2 * ChartMargin + 2 * metrics.averageCharWidth() +
                                static_cast<int>(std::ceil(chart->legend()->effectiveSizeHint(Qt::PreferredSize).width()));
        const QSizeF trial(2 * (plotWidth + windowPlot) + chart->margins().left() + 20 * metrics.height(),
                           plotHeight + 30 * metrics.height());
        chart->setGeometry(QRectF(QPointF(0, 0), trial));
        chart->layout()->activate();
        const QRectF plot = chart->plotArea();
        const int beside = static_cast<int>(std::ceil(trial.width() - plot.width()));
        width = std::max({width, beside + std::max(plotWidth, windowPlot), titleWidth, legendWidth});
        minimum = std::max({minimum, beside + windowPlot, titleWidth});
        around = std::max(around, static_cast<int>(std::ceil(trial.height() - plot.height())));
    }
    height = around + plotHeight;
    // Qt keeps a plot area of a few rows higher than asked and takes that from the axes, which
    // then shorten their labels to "..."; such a chart gets the difference added.
    for (const std::unique_ptr<QChart>& chart : result.Charts) {
        for (int tries = 0; tries < 4; ++tries) {
            chart->setGeometry(QRectF(0, 0, width, height));
            chart->layout()->activate();
            const int got = height - static_cast<int>(std::floor(chart->plotArea().height()));
            if (got >= around) break;
            height += around - got;
        }
    }
    result.AroundHeight = around;
    result.ChartWidth = width;
    result.Height = height;
    result.MinimumWidth = minimum;
    for (const std::unique_ptr<QChart>& chart : result.Charts) chart->resize(width, height);
}

// The row names of a chart: a text item per category left of the plot area, right-aligned,
// centred on its row, shown while the category axis shows its row.
void DrawRowNames(QChart& chart, QBarCategoryAxis* axis, const ChartStyle& style) {
    const QFont font = ChartFont(style);
    const QFontMetrics metrics(font);
    auto items = std::make_shared<std::vector<QGraphicsSimpleTextItem*>>();
    int widest = 0;
    for (const QString& name : axis->categories()) {  // bottom first
        auto* item = new QGraphicsSimpleTextItem(name, &chart);
        item->setFont(font);
        item->setData(0, RowNameKey);
        item->setZValue(10);
        items->push_back(item);
        widest = std::max(widest, metrics.horizontalAdvance(name));
    }
    QMargins margins = chart.margins();
    margins.setLeft(ChartMargin + widest + NameGap);
    chart.setMargins(margins);
    QChart* owner = &chart;
    auto place = [owner, axis, items] {
        const QRectF plot = owner->plotArea();
        const QStringList all = axis->categories();
        const qsizetype low = all.indexOf(axis->min()), high = all.indexOf(axis->max());
        const qsizetype first = low < 0 ? 0 : low, last = high < 0 ? all.size() - 1 : high;
        const double shown = static_cast<double>(std::max<qsizetype>(1, last - first + 1));
        for (qsizetype k = 0; k < static_cast<qsizetype>(items->size()); ++k) {
            QGraphicsSimpleTextItem* item = (*items)[static_cast<std::size_t>(k)];
            const bool visible = k >= first && k <= last && plot.height() > 0;
            item->setVisible(visible);
            if (!visible) continue;
            const QRectF box = item->boundingRect();
            const double centre = plot.bottom() - (static_cast<double>(k - first) + 0.5) * plot.height() / shown;
            item->setPos(plot.left() - NameGap - box.width(), centre - box.height() / 2);
        }
    };
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, place);
    QObject::connect(axis, &QBarCategoryAxis::rangeChanged, &chart, place);

    // The legend below the axis across the whole chart: within the margins, beside the names,
    // a narrow chart would shorten its entries.
    QLegend* legend = chart.legend();
    legend->detachFromChart();
    legend->setBackgroundVisible(false);
    // One row of entries: a line and a little (Qt's own hint keeps room for more).
    const qreal height = std::ceil(std::min(legend->effectiveSizeHint(Qt::PreferredSize).height(), 1.5 * metrics.height()));
    margins.setBottom(margins.bottom() + static_cast<int>(height));
    chart.setMargins(margins);
    auto below = [owner, legend, height] {
        const QSizeF size = owner->size();
        legend->setGeometry(QRectF(ChartMargin, size.height() - height - ChartMargin / 2.0,
                                   std::max(0.0, size.width() - 2.0 * ChartMargin), height));
        // Qt keeps the legend higher than its one row of entries, which it centres: the centre
        // goes where the row was kept room for.
        const qreal kept = legend->geometry().height();
        legend->setPos(ChartMargin, size.height() - ChartMargin / 2.0 - (height + kept) / 2);
        legend->update();
    };
    QObject::connect(&chart, &QGraphicsWidget::geometryChanged, legend, below);
    below();
}

// The value axis once more at the top, with the bottom one's range and ticks and no title.
void AddTopAxis(QChart& chart, QValueAxis* bottom) {
    auto* top = new QValueAxis;
    top->setObjectName(TopAxisName);
    top->setLabelsFont(bottom->labelsFont());
    top->setLabelFormat(bottom->labelFormat());
    top->setTickCount(bottom->tickCount());
    top->setRange(bottom->min(), bottom->max());
    top->setGridLineVisible(false);
    chart.addAxis(top, Qt::AlignTop);
    QObject::connect(bottom, &QValueAxis::rangeChanged, top, [top](qreal min, qreal max) { top->setRange(min, max); });
}

// While the pointer is over a bar, the chart's tooltip is the bar's, which the view shows as
// any widget's tooltip (the scene asks the items under the pointer for theirs).
void ShowToolTips(QAbstractBarSeries* series, QChart* chart) {
    QObject::connect(series, &QAbstractBarSeries::hovered, chart, [chart](bool status, int index, QBarSet* set) {
        chart->setToolTip(status && set ? BarToolTip(*set, index) : QString());
    });
}

void SetToolTips(QBarSet* set, const QStringList& bottomFirst) {
    set->setProperty(ToolTipsProperty, bottomFirst);
}

const char* WorkloadTitle(ChartWorkload workload) {
    return workload == ChartWorkload::Bench2 ? "Bench 2" : "Bench 1";
}

QString FiguresText(ChartWorkload workload, const WorkloadFigures& f, const ChartStyle& style) {
    return QString("%1: best %2 ns, median %3 ns, err% %4")
        .arg(WorkloadTitle(workload), Number(f.BestNs, 3, style), Number(f.MedianNs, 3, style),
             Number(f.ErrPercent, 2, style));
}

QString CandidateToolTip(const CandidateBar& bar, ChartWorkload workload, const std::optional<double>& baseline,
                         const ChartStyle& style) {
    QString text = Text(bar.Name) + "\n" + FiguresText(workload, BarFigures(bar, workload), style) + "\nnet " +
                   Number(BarNetNs(bar, workload), 3, style) + " ns";
    text += baseline ? " (baseline " + Number(*baseline, 3, style) + " ns)" : QString(" (no baseline measured)");
    return text;
}

QString CopyToolTip(const AlgorithmRow& row, const CopyFigures& copy, ChartWorkload workload,
                    const ChartStyle& style) {
    QString text = Text(row.Algorithm + "_" + copy.Copy);
    if (!copy.Digit.empty()) text += " (digit " + Text(copy.Digit) + ")";
    if (!copy.Figures) return text + "\nno figures (failed or not run)";
    text += "\n" + FiguresText(workload, *copy.Figures, style) + "\n";
    if (copy.Copy == row.BestCopy) return text + "the best copy";
    return text + Number(copy.DifferencePercent, 2, style) + " % slower than copy " + Text(row.BestCopy) +
           (copy.BeyondErr ? ", beyond the err% of both" : ", within the err%");
}

QString CompareToolTip(const ComparedEntry& e, const ChartStyle& style) {
    auto err = [&](const std::optional<double>& percent) {
        return percent ? Number(*percent, 2, style) : QString("unknown");
    };
    QString text = Text(e.Name) + "\nbest old " + Number(e.OldBestNs, 3, style) + " ns, new " +
                   Number(e.NewBestNs, 3, style) + " ns: " + Number(e.Change * 100, 2, style) + " %\nerr% old " +
                   err(e.OldErrPercent) + ", new " + err(e.NewErrPercent);
    if (e.PValue) text += ", U-test p " + Number(*e.PValue, 4, style);
    return text;
}

std::unique_ptr<QChart> NewChart(const QString& title, const ChartStyle& style) {
    auto chart = std::make_unique<QChart>();
    const QFont font = ChartFont(style);
    QFont titleFont = font;
    titleFont.setBold(true);
    chart->setTitle(title);
    chart->setTitleFont(titleFont);
    chart->legend()->setFont(font);
    // Below the axis (see DrawRowNames). Qt elides the entries to fit one row, so they are few and short.
    chart->legend()->setAlignment(Qt::AlignBottom);
    // A window narrower than the legend shortens its entries; the whole entry is its tooltip.
    chart->legend()->setShowToolTips(true);
    chart->setLocalizeNumbers(true);
    chart->setLocale(LocaleFor(style.DecimalSeparator));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(ChartMargin, ChartMargin / 2, 2 * ChartMargin, ChartMargin / 2));
    return chart;
}

// The category axis on the left with the names, first name at the top.
QBarCategoryAxis* AddCategoryAxis(QChart& chart, QStringList topFirst, const ChartStyle& style) {
    std::reverse(topFirst.begin(), topFirst.end());
    auto* axis = new QBarCategoryAxis;
    axis->append(topFirst);
    axis->setLabelsFont(ChartFont(style));
    axis->setLabelsVisible(false);
    axis->setGridLineVisible(false);
    chart.addAxis(axis, Qt::AlignLeft);
    DrawRowNames(chart, axis, style);
    return axis;
}

// At most six ticks, so that a chart beside another keeps its labels whole.
void FewerTicks(QValueAxis& axis) {
    int ticks = axis.tickCount();
    while (ticks > 6 && (ticks - 1) % 2 == 0) ticks = (ticks - 1) / 2 + 1;
    axis.setTickCount(ticks);
}

QValueAxis* AddValueAxis(QChart& chart, const QString& title, double min, double max,
                         const ChartStyle& style) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(ChartFont(style));
    axis->setLabelsFont(ChartFont(style));
    axis->setRange(min, max);
    axis->applyNiceNumbers();
    FewerTicks(*axis);
    axis->setLabelFormat("%.1f");
    chart.addAxis(axis, Qt::AlignBottom);
    AddTopAxis(chart, axis);
    return axis;
}

QBarSet* NewSet(const QString& name, const QColor& color) {
    auto* set = new QBarSet(name);
    set->setColor(color);
    set->setBorderColor(color.darker(130));
    return set;
}

// A vertical line across all categories at x, for the baseline or zero.
QLineSeries* AddVerticalLine(QChart& chart, const QString& name, double x, int categories,
                             QValueAxis* xAxis, QBarCategoryAxis* yAxis, const QPen& pen) {
    auto* line = new QLineSeries;
    line->setName(name);
    line->append(x, -0.5);
    line->append(x, categories - 0.5);
    line->setPen(pen);
    chart.addSeries(line);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
    return line;
}

void HideLegendOf(QChart& chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart.legend()->markers(series)) marker->setVisible(false);
}

// One workload's chart, fastest at the top by that workload's net time.
std::unique_ptr<QChart> CandidatesChart(const CandidatesView& view, ChartWorkload workload, const ChartStyle& style) {
    const std::optional<double>& baseline =
        workload == ChartWorkload::Bench2 ? view.BaselineBench2Ns : view.BaselineBench1Ns;
    auto chart = NewChart(QString(WorkloadTitle(workload)) + ": net time, fastest first", style);
    const std::vector<CandidateBar> rows = RowsFastestFirst(view, workload);

    const CandidateFamily families[] = {CandidateFamily::RtlTep, CandidateFamily::Vam, CandidateFamily::Ruk,
                                        CandidateFamily::Reference, CandidateFamily::Other};
    auto* base = NewSet(BaselineSegmentName, QColor(0xE4, 0xE4, 0xE4));
    std::vector<QBarSet*> familySets;
    for (CandidateFamily f : families) familySets.push_back(NewSet(FamilyName(f), FamilyColor(f)));
    auto* spread = NewSet(SpreadSegmentName, QColor(0x40, 0x40, 0x40, 0x70));

    // Bottom category first: the slowest candidate.
    QStringList names;
    QStringList tips;
    double largest = 0;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const WorkloadFigures& f = BarFigures(*row, workload);
        // The grey part runs from 0 to the baseline or to the best time, whichever is less;
        // the family's colour fills the rest up to the other: the size of the net time, so a
        // candidate faster than the baseline has its (negative) net time in its colour left of
        // the baseline's line. Without a baseline the net time is the best time.
        const double baseEnd = baseline ? std::min(*baseline, f.BestNs) : 0;
        const double netPart = std::abs(BarNetNs(*row, workload));
        const double netEnd = baseEnd + netPart;
        *base << baseEnd;
        for (std::size_t k = 0; k < std::size(families); ++k) {
            *familySets[k] << (row->Family == families[k] ? netPart : 0.0);
        }
        // From the best time to the median; of a bar that ends at the baseline, the part beyond.
        *spread << std::max(0.0, f.MedianNs - netEnd);
        largest = std::max(largest, std::max(f.MedianNs, f.BestNs));
        tips << CandidateToolTip(*row, workload, baseline, style);
    }
    for (const CandidateBar& row : rows) names << Text(row.Name);

    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.8);
    if (baseline) series->append(base);
    else delete base;
    for (std::size_t k = 0; k < familySets.size(); ++k) {
        // Families without a candidate stay out of the legend.
        const bool used = std::any_of(rows.begin(), rows.end(),
                                      [&](const CandidateBar& r) { return r.Family == families[k]; });
        if (used) series->append(familySets[k]);
        else delete familySets[k];
    }
    series->append(spread);
    for (QBarSet* set : series->barSets()) SetToolTips(set, tips);
    ShowToolTips(series, chart.get());
    chart->addSeries(series);

    if (baseline) largest = std::max(largest, *baseline);
    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style);
    QValueAxis* xAxis = AddValueAxis(
        *chart,
        baseline ? QString("ns per call, baseline %1 ns").arg(Number(*baseline, 2, style))
                 : QString("ns per call (no baseline measured)"),
        0, std::max(1.0, largest * 1.05), style);
    series->attachAxis(yAxis);
    series->attachAxis(xAxis);
    if (baseline) {
        QPen pen(QColor(0xC0, 0x00, 0x00));
        pen.setWidthF(2);
        pen.setStyle(Qt::DashLine);
        // The axis title gives the line's value; the legend has the baseline's bar part.
        HideLegendOf(*chart, AddVerticalLine(*chart, BaselineLineName, *baseline,
                                             static_cast<int>(names.size()), xAxis, yAxis, pen));
    }
    return chart;
}

std::unique_ptr<QChart> AlignmentChart(const AlignmentView& view, const ChartStyle& style) {
    auto chart = NewChart(QString(WorkloadTitle(view.Workload)) + ": copies against the best", style);
    const QColor copyColors[] = {QColor(0x4C, 0x72, 0xB0), QColor(0xDD, 0x84, 0x52),
                                 QColor(0x55, 0xA8, 0x68), QColor(0xC4, 0x4E, 0x52)};
    // Within a group, Qt draws the first set at the bottom; append d..a so that a is on top.
    QBarSet* sets[4];
    for (int k = 0; k < 4; ++k) sets[k] = NewSet(QString("copy ") + QChar('a' + k), copyColors[k]);
    auto* markers = new QScatterSeries;
    markers->setName(ErrMarkerName);
    markers->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    markers->setMarkerSize(7);
    markers->setColor(Qt::black);
    markers->setBorderColor(Qt::black);

    QStringList names;
    QStringList tips[4];
    double largest = 1;
    const int count = static_cast<int>(view.Rows.size());
    for (int i = count - 1; i >= 0; --i) {
        const AlgorithmRow& row = view.Rows[static_cast<std::size_t>(i)];
        for (int k = 0; k < 4; ++k) {
            *sets[k] << row.Copies[k].DifferencePercent;
            tips[k] << CopyToolTip(row, row.Copies[k], view.Workload, style);
        }
        // An algorithm without figures has no noise to show.
        if (!row.BestCopy.empty()) markers->append(row.LargestErrPercent, count - 1 - i);
        for (const CopyFigures& c : row.Copies) largest = std::max(largest, c.DifferencePercent);
        largest = std::max(largest, row.LargestErrPercent);
    }
    // The best copy has no bar of its own, so its name says which it is.
    for (const AlgorithmRow& row : view.Rows) {
        names << Text(row.Algorithm) + (row.BestCopy.empty() ? " (no figures)" : " (best: " + Text(row.BestCopy) + ")");
    }

    auto* series = new QHorizontalBarSeries;
    series->setBarWidth(0.85);
    for (int k = 3; k >= 0; --k) {
        SetToolTips(sets[k], tips[k]);
        series->append(sets[k]);
    }
    ShowToolTips(series, chart.get());
    chart->addSeries(series);
    chart->addSeries(markers);
    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style);
    QValueAxis* xAxis = AddValueAxis(*chart, "% slower than best copy", 0, largest * 1.1, style);
    series->attachAxis(yAxis);
    series->attachAxis(xAxis);
    markers->attachAxis(xAxis);
    markers->attachAxis(yAxis);
    // The legend lists the copies a to d in reading order, then the marker.
    chart->legend()->setReverseMarkers(true);
    return chart;
}

QString FailedNote(const CandidatesView& view) {
    QString note;
    if (view.Failed.empty()) return note;
    if (view.Rows.empty()) note = "No candidate has figures of both workloads, so there is no chart.\n";
    note += QString("Failed candidates (%1):").arg(view.Failed.size());
    for (const FailedCandidate& f : view.Failed) note += "\n  " + Text(f.Name) + ": " + Text(f.Message);
    return note;
}

}  // namespace

QFont ChartFont(const ChartStyle& style) {
    QFont font = QApplication::font();
    if (style.FontPointSize > 0) font.setPointSize(style.FontPointSize);
    return font;
}

QColor FamilyColor(CandidateFamily family) {
    switch (family) {
        case CandidateFamily::RtlTep: return QColor(0x1F, 0x77, 0xB4);
        case CandidateFamily::Vam: return QColor(0xFF, 0x7F, 0x0E);
        case CandidateFamily::Ruk: return QColor(0x2C, 0xA0, 0x2C);
        case CandidateFamily::Reference: return QColor(0x94, 0x67, 0xBD);
        case CandidateFamily::Other: break;
    }
    return QColor(0x7F, 0x7F, 0x7F);
}

QColor FasterColor() { return QColor(0x1A, 0x98, 0x50); }
QColor SlowerColor() { return QColor(0xD7, 0x30, 0x27); }
QColor WithinColor() { return QColor(0xA8, 0xA8, 0xA8); }

ViewCharts CandidatesCharts(const CandidatesView& view, const ChartStyle& style) {
    ViewCharts result;
    // No axes without a bar: the window shows its hint, or what failed.
    result.Note = FailedNote(view);
    if (view.Rows.empty()) return result;
    const bool both = view.Workload == ChartWorkload::Both;
    if (both || view.Workload == ChartWorkload::Bench1) {
        result.Charts.push_back(CandidatesChart(view, ChartWorkload::Bench1, style));
    }
    if (both || view.Workload == ChartWorkload::Bench2) {
        result.Charts.push_back(CandidatesChart(view, ChartWorkload::Bench2, style));
    }
    FitCharts(result, static_cast<int>(view.Rows.size()), PictureRowLines, WindowRowLines, style);
    return result;
}

ViewCharts AlignmentCharts(const std::vector<AlignmentView>& views, const ChartStyle& style) {
    ViewCharts result;
    std::size_t rows = 0;
    // Algorithms whose copies all failed give no bars either.
    for (const AlignmentView& view : views) {
        for (const AlgorithmRow& row : view.Rows) rows += row.BestCopy.empty() ? 0 : 1;
    }
    if (rows == 0) {
        result.Note = "No copy a to d of an algorithm has figures, so there is nothing to compare.";
        return result;
    }
    rows = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        result.Charts.push_back(AlignmentChart(views[i], style));
        rows = std::max(rows, views[i].Rows.size());
    }
    QStringList missing;
    if (!views.empty()) {
        for (const AlgorithmRow& row : views.front().Rows) {
            for (const CopyFigures& c : row.Copies) {
                if (!c.Figures) missing << Text(row.Algorithm + "_" + c.Copy);
            }
        }
    }
    result.Note = "A bar longer than the black marker is an alignment effect beyond the run-to-run noise.";
    if (!missing.empty()) result.Note += "\nNo figures (failed or not run): " + missing.join(", ");
    FitCharts(result, static_cast<int>(rows), PictureGroupLines, WindowGroupLines, style);
    return result;
}

ViewCharts CompareCharts(const CompareView& whole, const ChartStyle& style, ChartUse use) {
    ViewCharts result;
    if (whole.Rows.empty()) {
        result.Note = "The two files have no entry of this workload in common.";
        return result;
    }
    const PictureComparison picture = use == ChartUse::Picture ? PictureCompareRowsOf(whole) : PictureComparison{whole};
    const CompareView& view = picture.Shown;
    auto chart = NewChart("Change of the best time per call, new against old", style);
    auto* faster = NewSet(FasterSetName, FasterColor());
    auto* slower = NewSet(SlowerSetName, SlowerColor());
    auto* within = NewSet(WithinSetName, WithinColor());
    QStringList names;
    QStringList tips;
    double largest = 1;
    for (auto e = view.Rows.rbegin(); e != view.Rows.rend(); ++e) {
        const double percent = e->Change * 100;
        tips << CompareToolTip(*e, style);
        *faster << (e->BeyondErr && percent < 0 ? percent : 0.0);
        *slower << (e->BeyondErr && percent > 0 ? percent : 0.0);
        *within << (e->BeyondErr ? 0.0 : percent);
        largest = std::max(largest, std::fabs(percent));
    }
    for (const ComparedEntry& e : view.Rows) names << Text(e.Name);
    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.8);
    series->append(faster);
    series->append(slower);
    series->append(within);
    for (QBarSet* set : series->barSets()) SetToolTips(set, tips);
    ShowToolTips(series, chart.get());
    chart->addSeries(series);
    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style);
    QValueAxis* xAxis = AddValueAxis(*chart, "change %, negative is faster", -largest * 1.1,
                                     largest * 1.1, style);
    series->attachAxis(yAxis);
    series->attachAxis(xAxis);
    QLineSeries* zero = AddVerticalLine(*chart, "zero", 0, static_cast<int>(names.size()), xAxis, yAxis,
                                        QPen(Qt::black, 1));
    HideLegendOf(*chart, zero);
    result.Charts.push_back(std::move(chart));

    result.Note = "Old: " + Text(view.OldSource) + "\nNew: " + Text(view.NewSource);
    if (use == ChartUse::Picture) {
        result.Note += QString("\nLargest changes first, those beyond both runs' err% before the others");
        if (picture.LeftOut > 0) {
            result.Note += QString("; %1 of %2 entries shown, %3 left out (%4 of them beyond the err%).")
                               .arg(view.Rows.size())
                               .arg(whole.Rows.size())
                               .arg(picture.LeftOut)
                               .arg(picture.LeftOutChanged);
        } else {
            result.Note += QString("; all %1 entries shown.").arg(view.Rows.size());
        }
    }
    if (!view.Unmatched.empty()) {
        result.Note += QString("\nNot compared (%1):").arg(view.Unmatched.size());
        for (const UnmatchedEntry& u : view.Unmatched) result.Note += "\n  " + Text(u.Name) + ": " + Text(u.Why);
    }
    FitCharts(result, static_cast<int>(view.Rows.size()), PictureRowLines, WindowRowLines, style);
    return result;
}

QStringList RowNameItems(QChart* chart) {
    std::vector<std::pair<qreal, QString>> shown;
    for (QGraphicsItem* item : chart->childItems()) {
        auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
        if (text && text->data(0).toString() == RowNameKey && text->isVisible()) shown.emplace_back(text->y(), text->text());
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& [y, name] : shown) names << name;
    return names;
}

void ShowRows(QChart* chart, int first, int count) {
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
        auto* categories = qobject_cast<QBarCategoryAxis*>(axis);
        if (!categories || categories->count() == 0) continue;
        const int rows = categories->count();
        const QStringList all = categories->categories();  // bottom first
        if (count <= 0 || count >= rows) {
            categories->setRange(all.front(), all.back());
            continue;
        }
        first = std::clamp(first, 0, rows - count);
        // Row r from the top is category rows - 1 - r.
        categories->setRange(all[rows - first - count], all[rows - 1 - first]);
    }
}

void SetTopAxisVisible(QChart* chart, bool visible) {
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        if (axis->objectName() == TopAxisName) axis->setVisible(visible);
    }
}

void ShowRows(ViewCharts& charts, int first, int count) {
    for (const std::unique_ptr<QChart>& chart : charts.Charts) ShowRows(chart.get(), first, count);
}

QString BarToolTip(const QBarSet& set, int index) {
    return set.property(ToolTipsProperty).toStringList().value(index);
}

QSize PictureSize(const ViewCharts& charts) {
    if (charts.Painted) return charts.Painted->Size;
    const int count = std::max<int>(1, static_cast<int>(charts.Charts.size()));
    return QSize(std::max(MinimumPictureWidth, charts.ChartWidth * count), charts.Height);
}

void SaveViewCharts(ViewCharts charts, const std::string& path) {
    const QString lower = Text(path).toLower();
    const bool png = lower.endsWith(".png");
    const bool svg = lower.endsWith(".svg");
    if (!png && !svg) {
        throw Error("Cannot save the chart as \"" + path + "\": the name must end in .png or .svg.");
    }
    // The charts in a scene, or the painted picture, with the note below either.
    QGraphicsScene scene;
    const QSize size = PictureSize(charts);
    const int width = size.width();
    if (!charts.Painted) {
        const qreal chartWidth = static_cast<qreal>(width) / std::max<int>(1, static_cast<int>(charts.Charts.size()));
        qreal x = 0;
        for (std::unique_ptr<QChart>& chart : charts.Charts) {
            QChart* item = chart.release();
            scene.addItem(item);  // the scene owns it from here
            item->setGeometry(QRectF(x, 0, chartWidth, charts.Height));
            item->layout()->activate();
            x += chartWidth;
        }
    }
    qreal height = size.height();
    if (!charts.Note.isEmpty()) {
        QGraphicsTextItem* note = scene.addText(charts.Note, QApplication::font());
        note->setTextWidth(width - 20);
        note->setPos(10, height);
        height += note->boundingRect().height() + 10;
    }
    const QRectF area(0, 0, width, height);
    scene.setSceneRect(area);
    scene.setBackgroundBrush(Qt::white);
    // The scene first: its background covers the whole area.
    auto draw = [&](QPainter& painter) {
        scene.render(&painter, area, area);
        if (charts.Painted) charts.Painted->Paint(painter, QRect(QPoint(0, 0), charts.Painted->Size));
    };

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (png) {
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A painted picture chooses its own smoothing (crisp cells, smooth text).
        if (!charts.Painted) painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        painter.end();
        if (!image.save(&buffer, "PNG")) throw Error("Cannot encode the chart as PNG for \"" + path + "\".");
    } else {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(area.size().toSize());
        // The size is written in millimetres; at the CSS pixel's 96 per inch a browser shows the
        // picture as large as the PNG.
        generator.setResolution(96);
        generator.setViewBox(area);
        generator.setTitle("Casewright chart");
        QPainter painter(&generator);
        draw(painter);
        painter.end();
    }
    ReplaceFile(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveCandidatesChart(const ChartRun& run, const std::string& path, const ChartStyle& style) {
    SaveViewCharts(CandidatesCharts(BuildCandidatesView(run, ChartWorkload::Both), style), path);
}

int RunCompareChart(const std::string& oldPath, const std::string& newPath,
                    const std::string& chartPath, std::ostream& err, const ChartStyle& style) {
    try {
        const CompareView view = ReadCompareView(oldPath, newPath, ChartWorkload::Both);
        SaveViewCharts(CompareCharts(view, style, ChartUse::Picture), chartPath);
    } catch (const std::exception& error) {
        err << error.what() << '\n';
        return 2;
    }
    return 0;
}

namespace {

QString RankToolTip(const std::string& name, const WorkloadResult& record, Workload workload, const ChartStyle& style) {
    const TimeInterval interval = RankViewInterval(record);
    return Text(name) + "\n" + ShapeOf(workload).Caption + ": " + Number(record.Figures.MedianNs, 3, style) +
           " ns per call, 95 % interval " + Number(interval.LowNs, 3, style) + " to " +
           Number(interval.HighNs, 3, style) + " ns\nnet " + Number(record.NetNs.value_or(0), 3, style) + " ns, " +
           Number(record.Standing->SlowerPercent, 2, style) + " % slower than the fastest\nrank " +
           QString::number(record.Standing->Place) + ", group " + QString::number(record.Standing->Group);
}

std::unique_ptr<QChart> RankChart(const RankViewWorkload& view, const ChartStyle& style) {
    auto chart = NewChart(QString(ShapeOf(view.Of).Caption) + ": Rank, fastest first", style);
    auto* below = NewSet(RankBelowSetName, Qt::transparent);
    below->setBorderColor(Qt::transparent);
    auto* interval = NewSet(RankIntervalSetName, QColor(0x4C, 0x72, 0xB0, 0x90));
    auto* medians = new QScatterSeries;
    medians->setName(RankMedianName);
    medians->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    medians->setMarkerSize(8);
    medians->setColor(QColor(0x1A, 0x1A, 0x1A));
    medians->setBorderColor(QColor(0x1A, 0x1A, 0x1A));

    const int count = static_cast<int>(view.Rows.size());
    QStringList names;
    QStringList tips;
    double low = 0, high = 1;
    for (int i = 0; i < count; ++i) {
        const CandidateResult& row = view.Rows[static_cast<std::size_t>(i)];
        const TimeInterval span = RankViewInterval(RankViewRecord(view, row));
        names << Text(row.Name);
        low = i == 0 ? span.LowNs : std::min(low, span.LowNs);
        high = i == 0 ? span.HighNs : std::max(high, span.HighNs);
    }
    // Bottom category first: the slowest member.
    for (int i = count - 1; i >= 0; --i) {
        const CandidateResult& row = view.Rows[static_cast<std::size_t>(i)];
        const WorkloadResult& record = RankViewRecord(view, row);
        const TimeInterval span = RankViewInterval(record);
        *below << span.LowNs;
        *interval << std::max(0.0, span.HighNs - span.LowNs);
        medians->append(record.Figures.MedianNs, count - 1 - i);
        tips << RankToolTip(row.Name, record, view.Of, style);
    }
    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.5);
    series->append(below);
    series->append(interval);
    for (QBarSet* set : series->barSets()) SetToolTips(set, tips);
    ShowToolTips(series, chart.get());

    const double pad = std::max(high - low, high * 0.01) * 0.08;
    auto* xAxis = new QValueAxis;
    xAxis->setTitleText("median ns per call");
    xAxis->setTitleFont(ChartFont(style));
    xAxis->setLabelsFont(ChartFont(style));
    xAxis->setRange(std::max(0.0, low - pad), high + pad);
    xAxis->applyNiceNumbers();
    FewerTicks(*xAxis);
    const double axisLow = xAxis->min(), axisHigh = xAxis->max();
    xAxis->setLabelFormat(axisHigh - axisLow < 0.5 ? "%.3f" : axisHigh - axisLow < 5 ? "%.2f" : "%.1f");
    // The shaded bands go first, behind the bars and dots.
    std::vector<QAreaSeries*> bands;
    for (int first = 0, band = 0; first < count; ++band) {
        int last = first;
        const auto groupOf = [&view](int i) {
            return RankViewRecord(view, view.Rows[static_cast<std::size_t>(i)]).Standing->Group;
        };
        while (last + 1 < count && groupOf(last + 1) == groupOf(first)) ++last;
        if (band % 2 == 0) {
            // Category k (from the bottom) sits at y = k; row i at count - 1 - i.
            const double top = count - 1 - first + 0.5, bottom = count - 1 - last - 0.5;
            auto* upper = new QLineSeries;
            upper->append(axisLow, top);
            upper->append(axisHigh, top);
            auto* lower = new QLineSeries;
            lower->append(axisLow, bottom);
            lower->append(axisHigh, bottom);
            auto* area = new QAreaSeries(upper, lower);
            upper->setParent(area);
            lower->setParent(area);
            area->setName(RankGroupShadeName);
            area->setColor(RankGroupShadeColor());
            area->setBorderColor(RankGroupShadeColor());
            chart->addSeries(area);
            bands.push_back(area);
        }
        first = last + 1;
    }
    chart->addSeries(series);
    chart->addSeries(medians);

    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style);
    chart->addAxis(xAxis, Qt::AlignBottom);
    AddTopAxis(*chart, xAxis);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    for (std::size_t i = 1; i < bands.size(); ++i) HideLegendOf(*chart, bands[i]);
    HideLegendOf(*chart, series);
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
        if (marker->label() == RankIntervalSetName) marker->setVisible(true);
    }
    return chart;
}

}  // namespace

QColor RankGroupShadeColor() { return QColor(0xE8, 0xEE, 0xF6); }

ViewCharts RankCharts(const std::vector<RankViewWorkload>& view, const ChartStyle& style) {
    ViewCharts result;
    std::size_t rows = 0;
    QStringList notes;
    for (const RankViewWorkload& workload : view) {
        result.Charts.push_back(RankChart(workload, style));
        rows = std::max(rows, workload.Rows.size());
        // As the table says it: rounded up, never finer than the run saw.
        notes << QString(ShapeOf(workload.Of).Caption) + ": " +
                     Text(ResolutionText(workload.ResolutionPercent, style.DecimalSeparator));
    }
    if (!view.empty()) {
        result.Note = QString("%1 rounds. ").arg(view.front().Rounds) + notes.join("; ") +
                      ". Each shaded band, and each space between two, holds one rank group.";
    }
    if (rows == 0) {
        result.Charts.clear();
        result.Note = "The Rank has no members to show.";
        return result;
    }
    FitCharts(result, static_cast<int>(rows), PictureRowLines, WindowRowLines, style);
    return result;
}

}  // namespace casewright
