#include "ui/FiguresStatus.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "form/FiguresDisplay.h"

namespace casewright {

namespace {

// Each byte becomes one character, so toLatin1 in ReportTooltipAt gets the same bytes back for the
// lookup.
QString Text(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// Shows the figures of the line under the mouse as the report's tooltip.
class ReportTooltips : public QObject {
public:
    // The report is the QObject parent, so it deletes this filter with itself.
    ReportTooltips(const FiguresDisplay& display, QPlainTextEdit* report)
        : QObject(report), display_(display), report_(report) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ReportTooltipAt(display_, *report_, help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, report_->viewport());
        }
        // The event ends here even without a tip, so the viewport does not handle it as well.
        return true;
    }

private:
    const FiguresDisplay& display_;
    QPlainTextEdit* report_;
};

}  // namespace

QString ElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

int ElidedLabel::WholeWidth() const {
    const QMargins margins = contentsMargins();
    // Whole pixels above the text's exact width, so eliding to this width keeps the whole text.
    const qreal exact = QFontMetricsF(font()).horizontalAdvance(text());
    // An exact width of 100.2 gives 101 + 1 = 102 before the margins, and 100.0 gives 101.
    return static_cast<int>(std::ceil(exact)) + 1 + margins.left() + margins.right() + 2 * margin();
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

// QLabel's own painting is not called, as it would draw the whole text rather than the elided one.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent), figures_(new ElidedLabel(this)), warnings_(new ElidedLabel(this)) {
    // Ignored makes a layout disregard the width hint and give the line whatever width there is.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize StatusLine::sizeHint() const { return QSize(0, figures_->sizeHint().height()); }
QSize StatusLine::minimumSizeHint() const { return QSize(0, figures_->minimumSizeHint().height()); }

// The labels are in no layout, so their places follow a new size only through Arrange.
void StatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void StatusLine::Arrange() {
    const bool warned = warnings_->isVisible();
    const int gap = warned ? fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 3 : 0;
    // A warning keeps two fifths of the line (its first words, the whole tooltip), and at
    // least room for its first word, so it is never out of sight; the figures have the rest.
    const int firstWord = fontMetrics().horizontalAdvance("Warning\u2026");
    const int warningRoom = warned ? std::min(warnings_->WholeWidth(), std::max(firstWord, width() * 2 / 5)) : 0;
    const int figures = std::max(0, std::min(figures_->WholeWidth(), width() - gap - warningRoom));
    figures_->setGeometry(0, 0, warned ? figures : width(), height());
    const int left = std::min(figures + gap, width());
    warnings_->setGeometry(left, 0, std::max(0, width() - left), height());
    figures_->update();
    warnings_->update();
}

QString ReportTooltipAt(const FiguresDisplay& display, const QPlainTextEdit& report, QPoint point) {
    const QTextCursor cursor = report.cursorForPosition(point);
    // Below the last line the cursor still lands on that line: only the line's own height counts.
    const QRect line = report.cursorRect(cursor);
    // Only the height is checked, so a point to the right of the text still counts as on the line.
    if (!cursor.block().isValid() || point.y() < line.top() || point.y() > line.bottom()) return {};
    const QTextBlock block = cursor.block();
    // The block is the whole line, so every row of a wrapped line gives the same tooltip.
    return Text(display.OfLine(block.text().toLatin1().toStdString()));
}

void BindFiguresDisplay(FiguresDisplay& display, QLabel* figures, QLabel* warnings,
                        QPlainTextEdit* report, std::function<bool()> batchRunning) {
    display.OnFigures = [figures, batchRunning](const std::string& line) {
        figures->setText(Text(line));
        figures->setToolTip(Text(line));
        if (auto* status = dynamic_cast<StatusLine*>(figures->parentWidget())) status->Arrange();
        if (batchRunning()) std::fprintf(stderr, "%s\n", line.c_str());
    };
    // A command's note takes the figures' place until the next benchmark's figures.
    display.OnStatus = [figures](const std::string& text) {
        figures->setText(Text(text));
        figures->setToolTip(Text(text));
        if (auto* status = dynamic_cast<StatusLine*>(figures->parentWidget())) status->Arrange();
    };
    display.OnWarnings = [&display, warnings, batchRunning] {
        QStringList all;
        for (const std::string& warning : display.Warnings()) {
            all << Text(warning);
            if (batchRunning()) std::fprintf(stderr, "casewright: warning: %s\n", warning.c_str());
        }
        warnings->setText(all.join("  "));
        warnings->setToolTip(all.join('\n'));
        // Without warnings the figures have the whole width.
        warnings->setVisible(!all.isEmpty());
        if (auto* status = dynamic_cast<StatusLine*>(warnings->parentWidget())) status->Arrange();
    };
    warnings->setVisible(!display.Warnings().empty());
    report->viewport()->installEventFilter(new ReportTooltips(display, report));
}

}  // namespace casewright
