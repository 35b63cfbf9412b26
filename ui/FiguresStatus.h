// The form's per-call figures in the window: the last benchmarked candidate's figures and the
// run's warnings in the status line, each result line's figures as the report's tooltip; in
// a batch run the same figures lines and warnings go to standard error.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace casewright {

class FiguresDisplay;

// A one-line label that shows as much of its text as fits, ending in "…" where it is cut; its
// text() stays the whole text. It asks for no width of its own, so a long text never widens
// the window.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text as it shows at the present width.
    QString ShownText() const;
    // The width the whole text needs.
    int WholeWidth() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The status line: the figures first, then the warnings. The warnings keep two fifths of the
// line where they need it, the figures the rest (their whole width where the line has it);
// each part is elided where it does not fit, its whole text its tooltip.
class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget* parent);
    ElidedLabel* Figures() const { return figures_; }
    ElidedLabel* Warnings() const { return warnings_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Shares the width out again (after a new text, or the warnings shown or hidden).
    void Arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ElidedLabel* figures_;
    ElidedLabel* warnings_;
};

// `batchRunning` tells whether a batch run is going on, whose figures go to standard error.
void BindFiguresDisplay(FiguresDisplay& display, QLabel* figures, QLabel* warnings,
                        QPlainTextEdit* report, std::function<bool()> batchRunning);

// The tooltip of the report at a point of its viewport: the figures of the line there, empty
// when it has none.
QString ReportTooltipAt(const FiguresDisplay& display, const QPlainTextEdit& report, QPoint point);

}  // namespace casewright
