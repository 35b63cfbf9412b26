// The widgets of the main window, by the names of the form's controls, laid out as the design
// arranges them: tool bar, left column, candidate selection, report, right column.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <vector>

namespace casewright {

struct MainWidgets {
    // Builds every control inside `window` (its central widget).
    void Build(QWidget* window, const std::vector<QString>& candidateNames);

    QFrame* Panel1 = nullptr;
    QToolButton* SaveReportSpeedButton = nullptr;
    QToolButton* PrintReportSpeedButton = nullptr;
    QToolButton* AboutSpeedButton = nullptr;
    // Opens the chart window.
    QToolButton* ChartSpeedButton = nullptr;
    // The status line in the tool bar: the last benchmarked candidate's per-call figures and
    // the run's warnings.
    QLabel* FiguresLabel = nullptr;
    QLabel* WarningsLabel = nullptr;

    QLineEdit* ValidationEdit = nullptr;
    QPushButton* ValidateButton = nullptr;
    QLineEdit* RuntimeEdit = nullptr;
    QPushButton* BenchmarkButton = nullptr;
    QLineEdit* AlignCheckEdit = nullptr;
    QPushButton* AlignCheckButton = nullptr;
    QCheckBox* ShowErrorDialogCheckBox = nullptr;

    QGroupBox* FunctionSelectionRadioGroup = nullptr;
    QScrollArea* FunctionSelectionScroll = nullptr;
    QButtonGroup* FunctionSelectionButtons = nullptr;
    std::vector<QRadioButton*> FunctionSelectionItems;

    QPlainTextEdit* ReportRichEdit = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* CleanResultsButton = nullptr;
    QPushButton* ValidateAllButton = nullptr;
    QPushButton* BenchmarkAllButton = nullptr;

    QLineEdit* SpreadBench1Edit = nullptr;
    QLineEdit* SpreadBench2Edit = nullptr;
    QLineEdit* MaxSpreadBenchPercentageEdit = nullptr;
    QLineEdit* FunctionNameEdit = nullptr;
    QPushButton* SpreadTestButton = nullptr;
    QPushButton* BenchTest1Button = nullptr;
    QPushButton* BenchTest2Button = nullptr;
    QLineEdit* AlignSpreadBench1Edit = nullptr;
    QLineEdit* AlignSpreadBench2Edit = nullptr;
    QLineEdit* AlignMaxSpreadBenchPercentageEdit = nullptr;
    QLineEdit* AlignFunctionName1Edit = nullptr;
    QLineEdit* AlignFunctionName2Edit = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // Progress of long runs: how many candidates are done and which one runs.
    QProgressBar* Progress = nullptr;
    QLabel* ProgressLabel = nullptr;

};

}  // namespace casewright
