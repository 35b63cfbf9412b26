#include "ui/MainWidgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextOption>
#include <QVBoxLayout>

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
    button->setMinimumWidth(75);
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
    button->setMinimumSize(23, 22);
    return button;
}

}  // namespace

void MainWidgets::Build(QWidget* window, const std::vector<QString>& candidateNames) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);

    // Tool bar with the three speed buttons.
    Panel1 = new QFrame(window);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(16, 4, 8, 4);
    SaveReportSpeedButton = MakeSpeedButton(Panel1, "SaveReportSpeedButton", QStyle::SP_DialogSaveButton, "Save report");
    PrintReportSpeedButton = MakeSpeedButton(Panel1, "PrintReportSpeedButton", QStyle::SP_FileDialogDetailedView, "Print report");
    AboutSpeedButton = MakeSpeedButton(Panel1, "AboutSpeedButton", QStyle::SP_MessageBoxInformation, "About");
    bar->addWidget(SaveReportSpeedButton);
    bar->addWidget(PrintReportSpeedButton);
    bar->addWidget(AboutSpeedButton);
    bar->addStretch();
    outer->addWidget(Panel1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(body, 1);

    // Left column: validation, benchmark, Align Check, error dialog switch.
    auto* left = new QVBoxLayout;
    left->addWidget(MakeLabel(window, "Label1", "Validation"));
    ValidationEdit = MakeEdit(window, "ValidationEdit", true, false);
    left->addWidget(ValidationEdit);
    ValidateButton = MakeButton(window, "ValidateButton", "Validate");
    left->addWidget(ValidateButton, 0, Qt::AlignHCenter);
    left->addSpacing(12);
    left->addWidget(MakeLabel(window, "Label2", "Benchmark"));
    RuntimeEdit = MakeEdit(window, "RuntimeEdit", true, false);
    left->addWidget(RuntimeEdit);
    BenchmarkButton = MakeButton(window, "BenchmarkButton", "Benchmark");
    left->addWidget(BenchmarkButton, 0, Qt::AlignHCenter);
    left->addSpacing(72);
    AlignCheckEdit = MakeEdit(window, "AlignCheckEdit", false, true);
    left->addWidget(AlignCheckEdit);
    AlignCheckButton = MakeButton(window, "AlignCheckButton", "Align Check");
    left->addWidget(AlignCheckButton, 0, Qt::AlignHCenter);
    left->addSpacing(12);
    left->addWidget(MakeLabel(window, "Label12", "ShowError Dialog"));
    ShowErrorDialogCheckBox = new QCheckBox("ShowErrorDialogCheckBox", window);
    ShowErrorDialogCheckBox->setObjectName("ShowErrorDialogCheckBox");
    left->addWidget(ShowErrorDialogCheckBox);
    left->addStretch();
    body->addLayout(left);

    // The candidate list: a two-column radio group, scrolled when it does not fit.
    auto* group = new QGroupBox("Function Selection", window);
    group->setObjectName("FunctionSelectionRadioGroup");
    FunctionSelectionRadioGroup = group;
    auto* groupLayout = new QVBoxLayout(group);
    auto* scroll = new QScrollArea(group);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* items = new QWidget(scroll);
    auto* grid = new QGridLayout(items);
    grid->setVerticalSpacing(0);
    FunctionSelectionButtons = new QButtonGroup(window);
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
    group->setMinimumWidth(items->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 24);
    body->addWidget(group, 2);

    // The report with its buttons below.
    auto* middle = new QVBoxLayout;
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
    ReportRichEdit->setMinimumWidth(329);
    middle->addWidget(ReportRichEdit, 1);
    auto* buttons = new QHBoxLayout;
    auto* cleanColumn = new QVBoxLayout;
    ClearButton = MakeButton(window, "ClearButton", "Clear");
    CleanResultsButton = MakeButton(window, "CleanResultsButton", "Clean Results");
    CleanResultsButton->setToolTip("Removes multiple results from same function. Preserves the fastest result");
    cleanColumn->addWidget(ClearButton);
    cleanColumn->addWidget(CleanResultsButton);
    buttons->addLayout(cleanColumn);
    ValidateAllButton = MakeButton(window, "ValidateAllButton", "Validate All");
    BenchmarkAllButton = MakeButton(window, "BenchmarkAllButton", "Benchmark All");
    ValidateAllButton->setMinimumSize(97, 41);
    BenchmarkAllButton->setMinimumSize(97, 41);
    buttons->addWidget(ValidateAllButton);
    buttons->addWidget(BenchmarkAllButton);
    buttons->addStretch();
    middle->addLayout(buttons);
    auto* progressRow = new QHBoxLayout;
    ProgressLabel = new QLabel(window);
    ProgressLabel->setObjectName("ProgressLabel");
    Progress = new QProgressBar(window);
    Progress->setObjectName("Progress");
    Progress->setTextVisible(true);
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(ProgressLabel, 1);
    middle->addLayout(progressRow);
    body->addLayout(middle, 3);

    // Right column: spreads, test sequences, alignment spreads, Close.
    auto* right = new QVBoxLayout;
    auto addField = [&](const char* labelName, const char* caption, QLineEdit*& edit,
                        const char* editName, bool tabStop) {
        right->addWidget(MakeLabel(window, labelName, caption));
        edit = MakeEdit(window, editName, true, tabStop);
        edit->setMinimumWidth(161);
        right->addWidget(edit);
    };
    addField("Label3", "Spread Bench 1", SpreadBench1Edit, "SpreadBench1Edit", false);
    addField("Label4", "Spread Bench 2", SpreadBench2Edit, "SpreadBench2Edit", false);
    addField("Label5", "Max Spread [%]", MaxSpreadBenchPercentageEdit, "MaxSpreadBenchPercentageEdit", false);
    addField("Label6", "Function Name", FunctionNameEdit, "FunctionNameEdit", false);
    SpreadTestButton = MakeButton(window, "SpreadTestButton", "Spread Test");
    BenchTest1Button = MakeButton(window, "BenchTest1Button", "Bench Test 1");
    BenchTest2Button = MakeButton(window, "BenchTest2Button", "Bench Test 2");
    for (QPushButton* b : {SpreadTestButton, BenchTest1Button, BenchTest2Button})
        right->addWidget(b, 0, Qt::AlignHCenter);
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
    body->addLayout(right);
}

}  // namespace casewright
