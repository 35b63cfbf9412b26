// Finds the widget that shows each of the form's controls: the one whose object name is the
// control's name, of the widget class that shows the control's kind. The window binds what this
// finds, so a new control needs a widget of its name and nothing else.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <vector>

#include "form/Controls.h"

namespace casewright {

// A control that has no widget of its own in the window (the save dialog, made when Save asks
// for it).
class NoWidget;

// The widget class that shows a control of the kind.
template <ControlKind> struct WidgetOfKind;
template <> struct WidgetOfKind<ControlKind::Panel> { using Type = QFrame; };
template <> struct WidgetOfKind<ControlKind::SpeedButton> { using Type = QToolButton; };
template <> struct WidgetOfKind<ControlKind::Label> { using Type = QLabel; };
template <> struct WidgetOfKind<ControlKind::Edit> { using Type = QLineEdit; };
template <> struct WidgetOfKind<ControlKind::Button> { using Type = QPushButton; };
template <> struct WidgetOfKind<ControlKind::CloseButton> { using Type = QPushButton; };
template <> struct WidgetOfKind<ControlKind::CheckBox> { using Type = QCheckBox; };
template <> struct WidgetOfKind<ControlKind::RadioGroup> { using Type = QGroupBox; };
template <> struct WidgetOfKind<ControlKind::ReportPane> { using Type = QPlainTextEdit; };
template <> struct WidgetOfKind<ControlKind::SaveDialog> { using Type = NoWidget; };
template <ControlKind Kind> using WidgetOf = typename WidgetOfKind<Kind>::Type;

// The name of the widget class that shows a control of the kind ("QPushButton"), or null for a control
// without a widget of its own in the window (the save dialog, made when Save asks for it).
const char* WidgetClassOf(ControlKind kind);

struct ControlWidget {
    Control* Model;
    QWidget* Widget;  // of the class WidgetClassOf(Model->Kind()) names
};

// Every control of the list that has a widget class, with its widget among the descendants of
// `root`, in the list's order. Raises Error naming the control when no widget has its name,
// more than one has, or the one that has it is of another class.
std::vector<ControlWidget> FindControlWidgets(const std::vector<Control*>& controls, const QWidget& root);

}  // namespace casewright
