#include "ui/Charts.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <exception>
#include <ostream>

#include "form/ReportLog.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace casewright {

namespace {

// Space of one bar and of the chart around the bars, in multiples of the font's line height.
// Qt Charts elides a category's label to "..." when its row is not higher than the text and
// its padding (measured: below about 1.65 lines a row), so a bar gets 1.8 lines.
constexpr double BarLines = 1.8;
constexpr double AlignmentGroupLines = 3.2;
constexpr double FrameLines = 8;

QLocale LocaleFor(char decimalSeparator) {
    QLocale locale = decimalSeparator == ',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Number(double value, int decimals, const ChartStyle& style) {
    return Text(ChartNumber(value, decimals, style.DecimalSeparator));
}

int HeightFor(double lines, const ChartStyle& style) {
    const QFontMetrics metrics(ChartFont(style));
    return static_cast<int>(std::ceil((lines + FrameLines) * metrics.height()));
}

std::unique_ptr<QChart> NewChart(const QString& title, const ChartStyle& style) {
    auto chart = std::make_unique<QChart>();
    const QFont font = ChartFont(style);
    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(font.pointSizeF() * 1.2);
    chart->setTitle(title);
    chart->setTitleFont(titleFont);
    chart->legend()->setFont(font);
    // At the top, where a chart of a hundred bars shows it on the first screen (on the right Qt
    // centres it beside the bars). Qt elides the entries to fit one row, so they are few and short.
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setLocalizeNumbers(true);
    chart->setLocale(LocaleFor(style.DecimalSeparator));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(Qt::white);
    return chart;
}

// The category axis on the left with the names, first name at the top.
QBarCategoryAxis* AddCategoryAxis(QChart& chart, QStringList topFirst, const ChartStyle& style,
                                  bool labelsVisible) {
    std::reverse(topFirst.begin(), topFirst.end());
    auto* axis = new QBarCategoryAxis;
    axis->append(topFirst);
    axis->setLabelsFont(ChartFont(style));
    axis->setLabelsVisible(labelsVisible);
    axis->setGridLineVisible(false);
    chart.addAxis(axis, Qt::AlignLeft);
    return axis;
}

QValueAxis* AddValueAxis(QChart& chart, const QString& title, double min, double max,
                         const ChartStyle& style) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(ChartFont(style));
    axis->setLabelsFont(ChartFont(style));
    axis->setRange(min, max);
    axis->applyNiceNumbers();
    axis->setLabelFormat("%.1f");
    chart.addAxis(axis, Qt::AlignBottom);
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

// `labels`: the names on the left; two charts side by side share them.
std::unique_ptr<QChart> CandidatesChart(const CandidatesView& view, bool bench1, bool labels,
                                        const ChartStyle& style) {
    const std::optional<double>& baseline = bench1 ? view.BaselineBench1Ns : view.BaselineBench2Ns;
    auto chart = NewChart(QString(bench1 ? "Bench 1" : "Bench 2") + ": net time per call, fastest first", style);

    const CandidateFamily families[] = {CandidateFamily::RtlTep, CandidateFamily::Vam, CandidateFamily::Ruk,
                                        CandidateFamily::Reference, CandidateFamily::Other};
    auto* base = NewSet(BaselineSegmentName, QColor(0xE4, 0xE4, 0xE4));
    std::vector<QBarSet*> familySets;
    for (CandidateFamily f : families) familySets.push_back(NewSet(FamilyName(f), FamilyColor(f)));
    auto* spread = NewSet(SpreadSegmentName, QColor(0x40, 0x40, 0x40, 0x70));

    // Bottom category first: the slowest candidate.
    QStringList names;
    double largest = 0;
    for (auto row = view.Rows.rbegin(); row != view.Rows.rend(); ++row) {
        const ChartFigures& f = bench1 ? row->Bench1 : row->Bench2;
        // The bar runs from 0 to the best time; the part beyond the baseline is the net time.
        // A best time below the baseline (noise) shows as a bar that ends left of the line.
        const double baselinePart = baseline ? std::min(*baseline, f.BestNs) : 0;
        *base << baselinePart;
        for (std::size_t k = 0; k < std::size(families); ++k) {
            *familySets[k] << (row->Family == families[k] ? f.BestNs - baselinePart : 0.0);
        }
        *spread << std::max(0.0, f.MedianNs - f.BestNs);
        largest = std::max(largest, std::max(f.MedianNs, f.BestNs));
    }
    for (const CandidateBar& row : view.Rows) names << Text(row.Name);

    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.8);
    if (baseline) series->append(base);
    else delete base;
    for (std::size_t k = 0; k < familySets.size(); ++k) {
        // Families without a candidate stay out of the legend.
        const bool used = std::any_of(view.Rows.begin(), view.Rows.end(),
                                      [&](const CandidateBar& r) { return r.Family == families[k]; });
        if (used) series->append(familySets[k]);
        else delete familySets[k];
    }
    series->append(spread);
    chart->addSeries(series);

    if (baseline) largest = std::max(largest, *baseline);
    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style, labels);
    QValueAxis* xAxis = AddValueAxis(
        *chart,
        baseline ? QString("ns per call; coloured: net of the baseline (%1 ns)").arg(Number(*baseline, 2, style))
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

std::unique_ptr<QChart> AlignmentChart(const AlignmentView& view, bool labels, const ChartStyle& style) {
    const bool bench1 = view.Workload != ChartWorkload::Bench2;
    auto chart = NewChart(QString(bench1 ? "Bench 1" : "Bench 2") + ": copies against the best copy", style);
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
    double largest = 1;
    const int count = static_cast<int>(view.Rows.size());
    for (int i = count - 1; i >= 0; --i) {
        const AlgorithmRow& row = view.Rows[static_cast<std::size_t>(i)];
        for (int k = 0; k < 4; ++k) *sets[k] << row.Copies[k].DifferencePercent;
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
    for (int k = 3; k >= 0; --k) series->append(sets[k]);
    chart->addSeries(series);
    chart->addSeries(markers);
    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style, labels);
    QValueAxis* xAxis = AddValueAxis(*chart, "difference from the best copy (%)", 0, largest * 1.1, style);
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
    note = QString("Failed candidates (%1):").arg(view.Failed.size());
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
    const bool both = view.Workload == ChartWorkload::Both;
    if (both || view.Workload == ChartWorkload::Bench1) {
        result.Charts.push_back(CandidatesChart(view, true, true, style));
    }
    if (both || view.Workload == ChartWorkload::Bench2) {
        // Beside Bench 1 the rows line up, so the names are not repeated.
        result.Charts.push_back(CandidatesChart(view, false, !both, style));
    }
    result.Note = FailedNote(view);
    result.Height = HeightFor(BarLines * static_cast<double>(view.Rows.size()), style);
    return result;
}

ViewCharts AlignmentCharts(const std::vector<AlignmentView>& views, const ChartStyle& style) {
    ViewCharts result;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        result.Charts.push_back(AlignmentChart(views[i], i == 0, style));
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
    result.Height = HeightFor(AlignmentGroupLines * static_cast<double>(rows), style);
    return result;
}

ViewCharts CompareCharts(const CompareView& view, const ChartStyle& style) {
    ViewCharts result;
    auto chart = NewChart("Change of the best time per call, new against old", style);
    auto* faster = NewSet(FasterSetName, FasterColor());
    auto* slower = NewSet(SlowerSetName, SlowerColor());
    auto* within = NewSet(WithinSetName, WithinColor());
    QStringList names;
    double largest = 1;
    for (auto e = view.Rows.rbegin(); e != view.Rows.rend(); ++e) {
        const double percent = e->Change * 100;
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
    chart->addSeries(series);
    QBarCategoryAxis* yAxis = AddCategoryAxis(*chart, names, style, true);
    QValueAxis* xAxis = AddValueAxis(*chart, "change new vs old (%), negative is faster", -largest * 1.1,
                                     largest * 1.1, style);
    series->attachAxis(yAxis);
    series->attachAxis(xAxis);
    QLineSeries* zero = AddVerticalLine(*chart, "zero", 0, static_cast<int>(names.size()), xAxis, yAxis,
                                        QPen(Qt::black, 1));
    HideLegendOf(*chart, zero);
    result.Charts.push_back(std::move(chart));

    result.Note = "Old: " + Text(view.OldSource) + "\nNew: " + Text(view.NewSource);
    if (!view.Unmatched.empty()) {
        result.Note += QString("\nNot compared (%1):").arg(view.Unmatched.size());
        for (const UnmatchedEntry& u : view.Unmatched) result.Note += "\n  " + Text(u.Name) + ": " + Text(u.Why);
    }
    result.Height = HeightFor(BarLines * static_cast<double>(view.Rows.size()), style);
    return result;
}

int SaveWidth(const ViewCharts& charts) {
    return std::max(1000, 700 * static_cast<int>(charts.Charts.size()));
}

void SaveViewCharts(ViewCharts charts, int width, const std::string& path) {
    const QString lower = Text(path).toLower();
    const bool png = lower.endsWith(".png");
    const bool svg = lower.endsWith(".svg");
    if (!png && !svg) {
        throw Error("Cannot save the chart as \"" + path + "\": the name must end in .png or .svg.");
    }
    QGraphicsScene scene;
    const int count = std::max<int>(1, static_cast<int>(charts.Charts.size()));
    const qreal chartWidth = static_cast<qreal>(width) / count;
    qreal x = 0;
    for (std::unique_ptr<QChart>& chart : charts.Charts) {
        QChart* item = chart.release();
        scene.addItem(item);  // the scene owns it from here
        item->setGeometry(QRectF(x, 0, chartWidth, charts.Height));
        item->layout()->activate();
        x += chartWidth;
    }
    qreal height = charts.Height;
    if (!charts.Note.isEmpty()) {
        QGraphicsTextItem* note = scene.addText(charts.Note, QApplication::font());
        note->setTextWidth(width - 20);
        note->setPos(10, height);
        height += note->boundingRect().height() + 10;
    }
    const QRectF area(0, 0, width, height);
    scene.setSceneRect(area);
    scene.setBackgroundBrush(Qt::white);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (png) {
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, area, area);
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
        scene.render(&painter, area, area);
        painter.end();
    }
    ReplaceFile(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveCandidatesChart(const ChartRun& run, const std::string& path, const ChartStyle& style) {
    ViewCharts charts = CandidatesCharts(BuildCandidatesView(run, ChartWorkload::Both), style);
    const int width = SaveWidth(charts);
    SaveViewCharts(std::move(charts), width, path);
}

int RunCompareChart(const std::string& oldPath, const std::string& newPath,
                    const std::string& chartPath, std::ostream& err, const ChartStyle& style) {
    try {
        const CompareView view = ReadCompareView(oldPath, newPath, ChartWorkload::Both);
        ViewCharts charts = CompareCharts(view, style);
        const int width = SaveWidth(charts);
        SaveViewCharts(std::move(charts), width, chartPath);
    } catch (const std::exception& error) {
        err << error.what() << '\n';
        return 2;
    }
    return 0;
}

}  // namespace casewright
