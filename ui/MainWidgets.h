// The widgets of the main window, made from the window's control list (form/MainFormControls.h):
// one widget per control, by the control's name, of the class its kind names, with its caption,
// tooltip and place. Beside them the window's own additions: the chart button, the status line,
// the candidate list's inner parts and the progress of runs.
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QSettings;

#include "form/MainFormControls.h"
#include "ui/ControlWidgets.h"

namespace casewright {

class StatusLine;

// The window's remembered choices: its size and place, the Rank dialog's set, budget and seed
// choice. A file in the user's configuration directory (casewright/casewright.conf).
std::unique_ptr<QSettings> WindowSettings();

struct MainWidgets {
    // Builds every control of the list inside `window` (its central widget), laid out by the
    // list's places: tool bar, left column, candidate list, report, right column.
    void Build(QWidget* window, const std::vector<QString>& candidateNames);

    // The widget of a control, null for one without a widget (the save dialog).
    QWidget* Of(ControlId id) const { return byId_[static_cast<std::size_t>(id)]; }

    // The control's widgets by the control's name: Panel1 (a QFrame), ValidateButton (a
    // QPushButton), Label12 (a QLabel), ...; SaveDialog stays null.
#define CASEWRIGHT_CONTROL_WIDGET(Type, Name, Kind, ...) WidgetOf<ControlKind::Kind>* Name = nullptr;
    CASEWRIGHT_MAIN_FORM_CONTROLS(CASEWRIGHT_CONTROL_WIDGET)
#undef CASEWRIGHT_CONTROL_WIDGET

    // Opens the chart window.
    QToolButton* ChartSpeedButton = nullptr;
    // The status line in the tool bar: the last benchmarked candidate's per-call figures and,
    // after them, the run's warnings; each elided to the room it gets, its whole text its
    // tooltip.
    StatusLine* Status = nullptr;
    QLabel* FiguresLabel = nullptr;
    QLabel* WarningsLabel = nullptr;

    // The candidate list's parts: the scroll area inside the group box, the items by index.
    QScrollArea* FunctionSelectionScroll = nullptr;
    QButtonGroup* FunctionSelectionButtons = nullptr;
    std::vector<QRadioButton*> FunctionSelectionItems;

    // Progress of long runs: how many candidates are done and which one runs.
    QProgressBar* Progress = nullptr;
    QLabel* ProgressLabel = nullptr;

private:
    std::array<QWidget*, MainFormControlCount> byId_{};
};

}  // namespace casewright
