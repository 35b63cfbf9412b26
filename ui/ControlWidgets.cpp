/*
 * Pairs each control of a form with its widget and checks the match while the window is being
 * bound. WidgetClassOf turns the kind, known only at run time, into one of the ClassName
 * instantiations, which read the name from Qt's meta-object. FindControlWidgets skips the kinds
 * for which that name is null and throws at the first mismatch, so a caller gets a complete list
 * or none.
 */
#include "ui/ControlWidgets.h"

#include <string>
#include <type_traits>

#include "platform/Error.h"

namespace casewright {

namespace {

template <ControlKind Kind>
const char* ClassName() {
    // NoWidget is only declared, so the other branch would not compile for it; if constexpr
    // discards that branch.
    if constexpr (std::is_same_v<WidgetOf<Kind>, NoWidget>) return nullptr;
    else return WidgetOf<Kind>::staticMetaObject.className();
}

}  // namespace

const char* WidgetClassOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Panel: return ClassName<ControlKind::Panel>();
    case ControlKind::SpeedButton: return ClassName<ControlKind::SpeedButton>();
    case ControlKind::Label: return ClassName<ControlKind::Label>();
    case ControlKind::Edit: return ClassName<ControlKind::Edit>();
    case ControlKind::Button: return ClassName<ControlKind::Button>();
    case ControlKind::CloseButton: return ClassName<ControlKind::CloseButton>();
    case ControlKind::CheckBox: return ClassName<ControlKind::CheckBox>();
    case ControlKind::RadioGroup: return ClassName<ControlKind::RadioGroup>();
    case ControlKind::ReportPane: return ClassName<ControlKind::ReportPane>();
    case ControlKind::SaveDialog: return ClassName<ControlKind::SaveDialog>();
    }
    // A value outside the cases ends here, and FindControlWidgets then skips its control.
    return nullptr;
}

std::vector<ControlWidget> FindControlWidgets(const std::vector<Control*>& controls, const QWidget& root) {
    std::vector<ControlWidget> found;
    for (Control* control : controls) {
        const char* widgetClass = WidgetClassOf(control->Kind());
        if (widgetClass == nullptr) continue;
        const std::string& name = control->Name();
        // The search is recursive but leaves out root itself.
        const QList<QWidget*> named = root.findChildren<QWidget*>(QString::fromStdString(name));
        if (named.isEmpty()) throw Error("The window has no widget for the control " + name);
        if (named.size() > 1)
            throw Error("The window has " + std::to_string(named.size()) + " widgets named " + name);
        QWidget* widget = named.front();
        // inherits also accepts subclasses: a QLabel passes for a Panel, since QLabel derives from
        // QFrame.
        if (!widget->inherits(widgetClass))
            throw Error("The widget of the control " + name + " is a " + widget->metaObject()->className() +
                        ", not a " + widgetClass);
        found.push_back({control, widget});
    }
    return found;
}

}  // namespace casewright
