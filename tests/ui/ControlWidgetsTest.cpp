// The window binds the form's controls to the widgets of their names; a control the widgets do
// not show stops the window's creation with the control's name.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "form/MainForm.h"
#include "platform/Error.h"
#include "support/RecordingToolkit.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ControlWidgets.h"
#include "ui/MainWidgets.h"

namespace casewright {
namespace {

using testing::TestApplication;

TEST(ControlWidgets, EveryControlOfTheWindowHasTheWidgetOfItsNameAndKind) {
    TestApplication();
    TMainWindow window(std::vector<std::string>{});
    const std::vector<ControlWidget> found = FindControlWidgets(window.Form().Controls(), *window.centralWidget());
    std::size_t withWidget = 0;
    for (Control* control : window.Form().Controls()) {
        if (WidgetClassOf(control->Kind()) != nullptr) ++withWidget;
        else EXPECT_EQ(control->Kind(), ControlKind::SaveDialog) << control->Name();
    }
    ASSERT_EQ(found.size(), withWidget);
    for (const ControlWidget& bound : found) {
        EXPECT_EQ(bound.Widget->objectName().toStdString(), bound.Model->Name());
        EXPECT_TRUE(bound.Widget->inherits(WidgetClassOf(bound.Model->Kind()))) << bound.Model->Name();
    }
    // The bound widgets follow the form: a button's caption, an edit's text.
    window.Form().ValidateButton.SetCaption("Running");
    EXPECT_EQ(window.Widgets().ValidateButton->text(), "Running");
    window.Form().FunctionNameEdit.SetText("UpperCase_VAM_SSE2_6_c");
    EXPECT_EQ(window.Widgets().FunctionNameEdit->text(), "UpperCase_VAM_SSE2_6_c");
}

// The window's widgets are the list's: each with its tooltip, and laid out by its place: in
// an area, a control of a later row lies below one of an earlier row, and of a later column in
// the same row to its right.
TEST(ControlWidgets, EachWidgetHasItsEntrysTooltipAndPlace) {
    TestApplication();
    TMainWindow window(std::vector<std::string>{});
    window.resize(1009, 644);
    window.show();
    QCoreApplication::processEvents();
    const MainWidgets& w = window.Widgets();
    std::size_t withWidget = 0;
    for (std::size_t i = 0; i < MainFormControlCount; ++i) {
        const ControlEntry& entry = MainFormControls[i];
        QWidget* widget = w.Of(static_cast<ControlId>(i));
        if (entry.Place.Area == ControlArea::None) {
            EXPECT_EQ(widget, nullptr) << entry.Name;
            continue;
        }
        ++withWidget;
        ASSERT_NE(widget, nullptr) << entry.Name;
        EXPECT_EQ(widget->objectName().toStdString(), entry.Name);
        EXPECT_EQ(widget->toolTip().toStdString(), entry.Tooltip) << entry.Name;
        EXPECT_FALSE(widget->toolTip().isEmpty()) << entry.Name;
        EXPECT_EQ(widget->focusPolicy() == Qt::ClickFocus, entry.Has(NoTabStop)) << entry.Name;
    }
    EXPECT_EQ(withWidget, MainFormControlCount - 1);  // all but the save dialog
    // The members are the widgets of their names.
    EXPECT_EQ(w.ValidateButton, w.Of(ControlId::ValidateButton));
    EXPECT_EQ(w.Label12, w.Of(ControlId::Label12));
    EXPECT_EQ(w.Label12->text(), "ShowError Dialog");
    EXPECT_EQ(w.FunctionSelectionRadioGroup->title(), "Function Selection");

    auto at = [&](std::size_t i) {
        QWidget* widget = w.Of(static_cast<ControlId>(i));
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    };
    for (std::size_t a = 0; a < MainFormControlCount; ++a) {
        for (std::size_t b = 0; b < MainFormControlCount; ++b) {
            const ControlPlace& pa = MainFormControls[a].Place;
            const ControlPlace& pb = MainFormControls[b].Place;
            if (pa.Area != pb.Area || pa.Area == ControlArea::None || pa.Area == ControlArea::Window) continue;
            const std::string pair = std::string(MainFormControls[a].Name) + " / " + MainFormControls[b].Name;
            if (pa.Row + pa.RowSpan <= pb.Row) {
                EXPECT_LE(at(a).bottom(), at(b).top()) << pair;
            }
            if (pa.Row == pb.Row && pa.Column + pa.ColumnSpan <= pb.Column) {
                EXPECT_LE(at(a).right(), at(b).left()) << pair;
            }
        }
    }
    // The body's columns from left to right: the left column, the list, the report, the right
    // column.
    EXPECT_LT(at(static_cast<std::size_t>(ControlId::ValidationEdit)).right(), w.FunctionSelectionRadioGroup->x());
    EXPECT_LT(w.FunctionSelectionRadioGroup->geometry().right(), w.ReportRichEdit->mapTo(&window, QPoint(0, 0)).x());
    EXPECT_LT(w.ReportRichEdit->mapTo(&window, QPoint(w.ReportRichEdit->width(), 0)).x(),
              w.SpreadBench1Edit->mapTo(&window, QPoint(0, 0)).x());
}

struct WidgetFault {
    const char* what;
    std::function<void(QWidget& root)> spoil;
    std::string message;
};

QWidget& Named(QWidget& root, const char* name) {
    auto* widget = root.findChild<QWidget*>(name);
    if (widget == nullptr) throw Error(std::string("no widget ") + name);
    return *widget;
}

TEST(ControlWidgets, AControlWithoutItsWidgetFailsWithItsName) {
    TestApplication();
    const WidgetFault faults[] = {
        {"a missing widget", [](QWidget& root) { delete &Named(root, "ValidateButton"); },
         "The window has no widget for the control ValidateButton"},
        {"a misnamed widget", [](QWidget& root) { Named(root, "RuntimeEdit").setObjectName("RunTimeEdit"); },
         "The window has no widget for the control RuntimeEdit"},
        {"a widget of another class",
         [](QWidget& root) {
             delete &Named(root, "ValidateButton");
             Named(root, "Label2").setObjectName("ValidateButton");
         },
         "The widget of the control ValidateButton is a QLabel, not a QPushButton"},
        {"two widgets of one name", [](QWidget& root) { Named(root, "Label1").setObjectName("Panel1"); },
         "The window has 2 widgets named Panel1"},
    };
    for (const WidgetFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        testing::RecordingToolkit toolkit;
        TMainForm form(toolkit);
        QWidget root;
        MainWidgets widgets;
        std::vector<QString> names;
        for (const std::string& item : form.FunctionSelectionRadioGroup.Items()) names.push_back(QString::fromStdString(item));
        widgets.Build(&root, names);
        EXPECT_EQ(FindControlWidgets(form.Controls(), root).size() + 1, form.Controls().size());
        fault.spoil(root);
        try {
            FindControlWidgets(form.Controls(), root);
            ADD_FAILURE() << "the widgets were accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), fault.message);
        }
    }
}

}  // namespace
}  // namespace casewright
