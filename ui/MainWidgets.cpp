#include "ui/MainWidgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>

namespace casewright {

namespace {

// Every edit and the report have the tooltip colours; verdict colours replace the background.
void UseTooltipColours(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    widget->setPalette(palette);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool readOnly, bool tabStop) {
    auto* edit = new QLineEdit(name, parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    UseTooltipColours(edit);
    if (!tabStop) edit->setFocusPolicy(Qt::ClickFocus);
    edit->setMinimumWidth(121);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // The design's width, or more where the caption needs it, so no caption is ever cut off.
    button->setMinimumWidth(std::max(75, button->sizeHint().width()));
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, QStyle::StandardPixmap picture,
                             const char* tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // A style icon carries its normal and its disabled image.
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setMinimumSize(QSize(23, 22).expandedTo(button->sizeHint()));
    return button;
}

// Return and Enter on a focused button press it, as Space does.
class ReturnPressesButton : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};

}  // namespace

void MainWidgets::Build(QWidget* window, const std::vector<QString>& candidateNames) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Tool bar with the three speed buttons.
    Panel1 = new QFrame(window);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(14, 2, 8, 2);
    SaveReportSpeedButton = MakeSpeedButton(Panel1, "SaveReportSpeedButton", QStyle::SP_DialogSaveButton, "Save report");
    PrintReportSpeedButton = MakeSpeedButton(Panel1, "PrintReportSpeedButton", QStyle::SP_FileDialogDetailedView, "Print report");
    AboutSpeedButton = MakeSpeedButton(Panel1, "AboutSpeedButton", QStyle::SP_MessageBoxInformation, "About");
    bar->addWidget(SaveReportSpeedButton);
    bar->addWidget(PrintReportSpeedButton);
    bar->addWidget(AboutSpeedButton);
    ChartSpeedButton = MakeSpeedButton(Panel1, "ChartSpeedButton", QStyle::SP_FileDialogContentsView,
                                       "Charts of the benchmark results");
    bar->addWidget(ChartSpeedButton);
    // The status line in the tool bar's free width (a row of its own would make the window too
    // tall for small screens): the last candidate's figures and the run's warnings. Its labels
    // take the width they are given, so a long figures line never widens the window; the whole
    // text is their tooltip.
    bar->addSpacing(12);
    FiguresLabel = MakeLabel(Panel1, "FiguresLabel", "");
    WarningsLabel = MakeLabel(Panel1, "WarningsLabel", "");
    WarningsLabel->setStyleSheet("color: #b00000");
    for (QLabel* label : {FiguresLabel, WarningsLabel}) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    bar->addWidget(FiguresLabel, 3);
    bar->addWidget(WarningsLabel, 2);
    outer->addWidget(Panel1);

    // The body: the left column, the candidate list, the report with its buttons and the right
    // column side by side; the progress of a run below the list and the report. Only the list
    // and the report give way when the window is small (they scroll), so every button and field
    // keeps its size and the window fits a small screen even with a large font.
    auto* body = new QGridLayout;
    body->setContentsMargins(8, 4, 8, 4);
    body->setHorizontalSpacing(8);
    body->setVerticalSpacing(4);
    outer->addLayout(body, 1);

    // Left column: validation, benchmark, Align Check, error dialog switch.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(MakeLabel(window, "Label1", "Validation"));
    ValidationEdit = MakeEdit(window, "ValidationEdit", true, false);
    left->addWidget(ValidationEdit);
    left->addSpacing(4);
    ValidateButton = MakeButton(window, "ValidateButton", "Validate");
    left->addWidget(ValidateButton, 0, Qt::AlignHCenter);
    left->addSpacing(10);
    left->addWidget(MakeLabel(window, "Label2", "Benchmark"));
    RuntimeEdit = MakeEdit(window, "RuntimeEdit", true, false);
    left->addWidget(RuntimeEdit);
    left->addSpacing(4);
    BenchmarkButton = MakeButton(window, "BenchmarkButton", "Benchmark");
    left->addWidget(BenchmarkButton, 0, Qt::AlignHCenter);
    // The design's gap above Align Check, kept where there is room.
    left->addSpacing(16);
    left->addStretch(1);
    AlignCheckEdit = MakeEdit(window, "AlignCheckEdit", false, true);
    left->addWidget(AlignCheckEdit);
    left->addSpacing(4);
    AlignCheckButton = MakeButton(window, "AlignCheckButton", "Align Check");
    left->addWidget(AlignCheckButton, 0, Qt::AlignHCenter);
    left->addSpacing(10);
    left->addWidget(MakeLabel(window, "Label12", "ShowError Dialog"));
    ShowErrorDialogCheckBox = new QCheckBox("ShowErrorDialogCheckBox", window);
    ShowErrorDialogCheckBox->setObjectName("ShowErrorDialogCheckBox");
    // As in the design the box is as wide as the column and its long caption is cut off.
    ShowErrorDialogCheckBox->setMinimumWidth(ValidationEdit->minimumWidth());
    ShowErrorDialogCheckBox->setMaximumWidth(ShowErrorDialogCheckBox->sizeHint().width());
    left->addWidget(ShowErrorDialogCheckBox);
    left->addStretch(4);
    body->addLayout(left, 0, 0, 2, 1);

    // The candidate list: a two-column radio group, scrolled when it does not fit.
    auto* group = new QGroupBox("Function Selection", window);
    group->setObjectName("FunctionSelectionRadioGroup");
    FunctionSelectionRadioGroup = group;
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(group);
    scroll->setObjectName("FunctionSelectionScroll");
    FunctionSelectionScroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* items = new QWidget(scroll);
    auto* grid = new QGridLayout(items);
    grid->setVerticalSpacing(0);
    FunctionSelectionButtons = new QButtonGroup(group);
    FunctionSelectionButtons->setExclusive(true);
    const int perColumn = static_cast<int>((candidateNames.size() + 1) / 2);
    for (int i = 0; i < static_cast<int>(candidateNames.size()); ++i) {
        auto* item = new QRadioButton(candidateNames[i], items);
        item->setObjectName(QString("FunctionSelectionItem%1").arg(i));
        FunctionSelectionButtons->addButton(item, i);
        FunctionSelectionItems.push_back(item);
        grid->addWidget(item, i % perColumn, i / perColumn);
    }
    scroll->setWidget(items);
    groupLayout->addWidget(scroll);
    // Wide enough for one column of names; the second scrolls into view when it does not fit.
    const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
    group->setMinimumWidth(items->sizeHint().width() / 2 + scrollBar + 16);
    body->addWidget(group, 0, 1);

    // The report with its buttons below.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    ReportRichEdit = new QPlainTextEdit(window);
    ReportRichEdit->setObjectName("ReportRichEdit");
    ReportRichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    ReportRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReportRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReportRichEdit->setFocusPolicy(Qt::ClickFocus);
    UseTooltipColours(ReportRichEdit);
    // The design's 8-point text, so that a candidate name fits before the first tab stop.
    QFont reportFont = ReportRichEdit->font();
    reportFont.setPointSize(8);
    ReportRichEdit->setFont(reportFont);
    middle->addWidget(ReportRichEdit, 1);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    ClearButton = MakeButton(window, "ClearButton", "Clear");
    CleanResultsButton = MakeButton(window, "CleanResultsButton", "Clean Results");
    CleanResultsButton->setToolTip("Removes multiple results from same function. Preserves the fastest result");
    ValidateAllButton = MakeButton(window, "ValidateAllButton", "Validate All");
    BenchmarkAllButton = MakeButton(window, "BenchmarkAllButton", "Benchmark All");
    for (QPushButton* b : {ValidateAllButton, BenchmarkAllButton})
        b->setMinimumSize(std::max(97, b->sizeHint().width()), std::max(41, b->sizeHint().height()));
    buttons->addWidget(ClearButton, 0, 0);
    buttons->addWidget(CleanResultsButton, 1, 0);
    buttons->addWidget(ValidateAllButton, 0, 1, 2, 1);
    buttons->addWidget(BenchmarkAllButton, 0, 2, 2, 1);
    buttons->setColumnStretch(3, 1);
    middle->addLayout(buttons);
    body->addLayout(middle, 0, 2);
    // Extra width goes to the report; the list asks for both its columns and gets them where
    // the window is wide enough.
    body->setColumnStretch(2, 1);

    auto* progressRow = new QHBoxLayout;
    ProgressLabel = new QLabel(window);
    ProgressLabel->setObjectName("ProgressLabel");
    Progress = new QProgressBar(window);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(true);
    Progress->reset();
    progressRow->addWidget(Progress, 3);
    progressRow->addWidget(ProgressLabel, 2);
    body->addLayout(progressRow, 1, 1, 1, 2);

    // Right column: spreads, test sequences, alignment spreads, Close. Each caption sits right
    // above its field.
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto addField = [&](const char* labelName, const char* caption, QLineEdit*& edit,
                        const char* editName, bool tabStop) {
        right->addWidget(MakeLabel(window, labelName, caption));
        edit = MakeEdit(window, editName, true, tabStop);
        edit->setMinimumWidth(161);
        right->addWidget(edit);
        right->addSpacing(3);
    };
    addField("Label3", "Spread Bench 1", SpreadBench1Edit, "SpreadBench1Edit", false);
    addField("Label4", "Spread Bench 2", SpreadBench2Edit, "SpreadBench2Edit", false);
    addField("Label5", "Max Spread [%]", MaxSpreadBenchPercentageEdit, "MaxSpreadBenchPercentageEdit", false);
    addField("Label6", "Function Name", FunctionNameEdit, "FunctionNameEdit", false);
    SpreadTestButton = MakeButton(window, "SpreadTestButton", "Spread Test");
    BenchTest1Button = MakeButton(window, "BenchTest1Button", "Bench Test 1");
    BenchTest2Button = MakeButton(window, "BenchTest2Button", "Bench Test 2");
    // Spread Test above the two Bench Tests, which share a row to save height.
    right->addWidget(SpreadTestButton, 0, Qt::AlignHCenter);
    right->addSpacing(3);
    auto* benchTests = new QHBoxLayout;
    benchTests->setSpacing(4);
    benchTests->addWidget(BenchTest1Button);
    benchTests->addWidget(BenchTest2Button);
    right->addLayout(benchTests);
    right->addSpacing(6);
    addField("Label10", "Align Spread Bench 1", AlignSpreadBench1Edit, "AlignSpreadBench1Edit", true);
    addField("Label11", "Align Spread Bench 2", AlignSpreadBench2Edit, "AlignSpreadBench2Edit", true);
    addField("Label7", "Alignment Spread[%]", AlignMaxSpreadBenchPercentageEdit,
             "AlignMaxSpreadBenchPercentageEdit", true);
    AlignMaxSpreadBenchPercentageEdit->setToolTip(
        "Spread due to differences in code alignment inclusive measurement errors");
    addField("Label8", "Function Name 1", AlignFunctionName1Edit, "AlignFunctionName1Edit", true);
    addField("Label9", "Function Name 2", AlignFunctionName2Edit, "AlignFunctionName2Edit", true);
    right->addStretch();
    BitBtn1 = new QPushButton(window->style()->standardIcon(QStyle::SP_DialogCloseButton), "&Close", window);
    BitBtn1->setObjectName("BitBtn1");
    right->addWidget(BitBtn1, 0, Qt::AlignRight);
    body->addLayout(right, 0, 3, 2, 1);


    auto* returnPresses = new ReturnPressesButton(window);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
            button->installEventFilter(returnPresses);
    }
}

}  // namespace casewright
