#include "ui/ChartsProfile.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "results/ProfileReport.h"

namespace casewright {

namespace {

// Distinct colours for up to eight members, then again.
QColor MemberColor(std::size_t member) {
    static const QColor colors[] = {QColor(0x1F, 0x77, 0xB4), QColor(0xD6, 0x27, 0x28), QColor(0x2C, 0xA0, 0x2C),
                                    QColor(0xFF, 0x7F, 0x0E), QColor(0x94, 0x67, 0xBD), QColor(0x8C, 0x56, 0x4B),
                                    QColor(0xE3, 0x77, 0xC2), QColor(0x17, 0xBE, 0xCF)};
    return colors[member % std::size(colors)];
}

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ViewCharts ProfileCharts(const ProfileView& view, const ChartStyle& style, const std::string& note) {
    ViewCharts result;
    double low = 0, high = 0;
    for (const ProfileViewMember& member : view.Members)
        for (const ProfilePoint& p : member.Points) {
            if (p.LowNs > 0 && (low == 0 || p.LowNs < low)) low = p.LowNs;
            high = std::max(high, p.HighNs);
        }
    if (view.Lengths.empty() || high <= 0) {
        result.Note = "The profile has no figures to show.";
        return result;
    }
    auto chart = std::make_unique<QChart>();
    chart->setTitle("Time per call (median over blocks of rounds) against the string's length, both axes logarithmic");
    chart->setTitleFont(ChartFont(style));
    chart->legend()->setFont(ChartFont(style));
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* xAxis = new QCategoryAxis;
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int shortest = view.Lengths.front();
    const int longest = view.Lengths.back();
    xAxis->setRange(ProfileAxisPosition(shortest) - 0.25, ProfileAxisPosition(longest) + 0.25);
    if (shortest == 0) xAxis->append("0", ProfileAxisPosition(0));
    for (long long length = 1; length <= longest; length *= 2)
        if (length >= shortest) xAxis->append(QString::number(length), ProfileAxisPosition(static_cast<int>(length)));
    xAxis->setTitleText("string length in bytes (logarithmic)");
    xAxis->setTitleFont(ChartFont(style));
    xAxis->setLabelsFont(ChartFont(style));
    chart->addAxis(xAxis, Qt::AlignBottom);

    auto* yAxis = new QLogValueAxis;
    // Base 2: a label at every doubling, where a profile's times span little; base 10 where they
    // span more than 32 times (the whole list of lengths does), whose labels at every doubling
    // would crowd a window's plot until Qt shortens each to "...".
    yAxis->setBase(high / low > 32 ? 10 : 2);
    yAxis->setRange(low / 1.3, high * 1.3);
    yAxis->setLabelFormat("%g");
    yAxis->setMinorTickCount(1);
    // Short: beside a window's low plot a longer title is cut to "..."; the chart's title says
    // what the time is and that the axis is logarithmic.
    yAxis->setTitleText("ns per call");
    yAxis->setTitleFont(ChartFont(style));
    yAxis->setLabelsFont(ChartFont(style));
    chart->addAxis(yAxis, Qt::AlignLeft);

    for (std::size_t m = 0; m < view.Members.size(); ++m) {
        const ProfileViewMember& member = view.Members[m];
        const QColor color = MemberColor(m);
        // The band first, so that every line lies on top of the bands.
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        for (const ProfilePoint& p : member.Points) {
            upper->append(ProfileAxisPosition(p.Length), p.HighNs);
            lower->append(ProfileAxisPosition(p.Length), std::max(p.LowNs, low / 1.3));
        }
        auto* band = new QAreaSeries(upper, lower);
        // The area series does not own its two lines.
        upper->setParent(band);
        lower->setParent(band);
        band->setName(Text(member.Name + ProfileBandSuffix));
        QColor fill = color;
        fill.setAlpha(60);
        band->setBrush(fill);
        band->setPen(Qt::NoPen);
        chart->addSeries(band);
        band->attachAxis(xAxis);
        band->attachAxis(yAxis);
        for (QLegendMarker* marker : chart->legend()->markers(band)) marker->setVisible(false);
    }
    for (std::size_t m = 0; m < view.Members.size(); ++m) {
        const ProfileViewMember& member = view.Members[m];
        auto* line = new QLineSeries;
        line->setName(Text(member.Name));
        for (const ProfilePoint& p : member.Points) line->append(ProfileAxisPosition(p.Length), p.MedianNs);
        QPen pen(MemberColor(m));
        pen.setWidthF(2);
        line->setPen(pen);
        line->setPointsVisible(true);
        chart->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
    result.Charts.push_back(std::move(chart));
    result.ChartWidth = 1000;
    result.Height = 640;
    result.MinimumWidth = 500;
    result.Note = Text(note.empty() ? std::string("Each line is a member's median time per call; the band around it its 95 % interval.")
                                    : note + " Each band is a member's 95 % interval.");
    return result;
}

void SaveProfileChart(const RunResults& run, const std::string& path, const ChartStyle& style) {
    SaveViewCharts(ProfileCharts(BuildProfileView(run.Profile), style, ProfileCrossoverText(run.Profile)), path);
}

}  // namespace casewright
