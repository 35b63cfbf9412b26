// The form's per-call figures in the window: the last benchmarked candidate's figures and the
// run's warnings in the status line, each result line's figures as the report's tooltip; in
// a batch run the same figures lines and warnings go to standard error.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace casewright {

class FiguresDisplay;

// `batchRunning` tells whether a batch run is going on, whose figures go to standard error.
void BindFiguresDisplay(FiguresDisplay& display, QLabel* figures, QLabel* warnings,
                        QPlainTextEdit* report, std::function<bool()> batchRunning);

// The tooltip of the report at a point of its viewport: the figures of the line there, empty
// when it has none.
QString ReportTooltipAt(const FiguresDisplay& display, const QPlainTextEdit& report, QPoint point);

}  // namespace casewright
