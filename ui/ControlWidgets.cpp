#include "ui/ControlWidgets.h"

#include <string>

#include "platform/Error.h"

namespace casewright {

const char* WidgetClassOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Panel: return "QFrame";
    case ControlKind::SpeedButton: return "QToolButton";
    case ControlKind::Label: return "QLabel";
    case ControlKind::Edit: return "QLineEdit";
    case ControlKind::Button:
    case ControlKind::CloseButton: return "QPushButton";
    case ControlKind::CheckBox: return "QCheckBox";
    case ControlKind::RadioGroup: return "QGroupBox";
    case ControlKind::ReportPane: return "QPlainTextEdit";
    case ControlKind::SaveDialog: return nullptr;
    }
    return nullptr;
}

std::vector<ControlWidget> FindControlWidgets(const std::vector<Control*>& controls, const QWidget& root) {
    std::vector<ControlWidget> found;
    for (Control* control : controls) {
        const char* widgetClass = WidgetClassOf(control->Kind());
        if (widgetClass == nullptr) continue;
        const std::string& name = control->Name();
        const QList<QWidget*> named = root.findChildren<QWidget*>(QString::fromStdString(name));
        if (named.isEmpty()) throw Error("The window has no widget for the control " + name);
        if (named.size() > 1)
            throw Error("The window has " + std::to_string(named.size()) + " widgets named " + name);
        QWidget* widget = named.front();
        if (!widget->inherits(widgetClass))
            throw Error("The widget of the control " + name + " is a " + widget->metaObject()->className() +
                        ", not a " + widgetClass);
        found.push_back({control, widget});
    }
    return found;
}

}  // namespace casewright
