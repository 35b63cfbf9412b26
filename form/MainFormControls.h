// The main window's controls, each declared once: its name, kind, caption or initial text,
// tooltip, place in the window and options. The form makes its members and its control list
// from this list, the window makes its widgets and lays them out from it; nothing else names
// a control's caption or place.
#pragma once

#include <cstddef>

#include "form/Controls.h"

namespace casewright {

// X(Type, Name, Kind, Caption, Place, Options, Tooltip), in the design's order:
//   Type     the model class (Button, Edit, ...)
//   Kind     the ControlKind, which also names the widget class that shows it
//   Caption  the caption of a button, label, check box or group; the initial text of an edit
//            and of the report; empty where the toolkit gives it (speed buttons, Close)
//   Place    At(area, row, column) with the design's size and the space above it
//   Options  ControlOption flags
// The durations in the tooltips were measured on a current x86-64 server processor, where one
// Benchmark All (121 candidates on both workloads) takes 6 to 10 minutes, depending on what
// else the machine runs; Bench Test 1 and 2 each run three of them.
#define CASEWRIGHT_MAIN_FORM_CONTROLS(X)                                                                  \
    /* Tool bar. */                                                                                       \
    X(StaticControl, Panel1, Panel, "", At(ControlArea::Window, 0, 0).Size(1009, 41), NoOption,           \
      "The tool bar: save, print, About, Rank and the charts; beside them the last benchmarked candidate's "    \
      "figures and the run's warnings")                                                                   \
    X(Button, SaveReportSpeedButton, SpeedButton, "", At(ControlArea::ToolBar, 0, 0).Size(23, 22),        \
      NoOption, "Save the report to a text file (Ctrl+S)")                                                         \
    X(Button, PrintReportSpeedButton, SpeedButton, "", At(ControlArea::ToolBar, 0, 1).Size(23, 22),       \
      NoOption, "Print the report (Ctrl+P)")                                                                       \
    X(Button, AboutSpeedButton, SpeedButton, "", At(ControlArea::ToolBar, 0, 2).Size(23, 22), NoOption,   \
      "About Casewright: version, processor and operating system (F1: help)")                                        \
    X(Button, RankSpeedButton, SpeedButton, "", At(ControlArea::ToolBar, 0, 3).Size(23, 22), NoOption,    \
      "Rank a set of candidates in interleaved rounds, with intervals and tie groups, for a time "        \
      "budget (60 s unless chosen otherwise; Esc stops after the current round)")                         \
    /* Left column. */                                                                                    \
    X(StaticControl, Label1, Label, "Validation", At(ControlArea::LeftColumn, 0, 0), NoOption,            \
      "The verdict of the last validation")                                                               \
    X(Edit, ValidationEdit, Edit, "ValidationEdit", At(ControlArea::LeftColumn, 1, 0).Size(121, 21),      \
      ReadOnlyField | NoTabStop, "Green: the chosen candidate passed its last validation; red: it failed")     \
    X(Button, ValidateButton, Button, "Validate",                                                         \
      At(ControlArea::LeftColumn, 2, 0).Size(75, 25).Gap(4).Aligned(PlaceAlign::Centre), NoOption,        \
      "Validate the chosen candidate against the reference (under a second)")                             \
    X(StaticControl, Label2, Label, "Benchmark", At(ControlArea::LeftColumn, 3, 0).Gap(10), NoOption,     \
      "The total score of the last benchmark")                                                            \
    X(Edit, RuntimeEdit, Edit, "RuntimeEdit", At(ControlArea::LeftColumn, 4, 0).Size(121, 21),            \
      ReadOnlyField | NoTabStop, "The last benchmark's total score, Bench 1 plus Bench 2: lower is faster")     \
    X(Button, BenchmarkButton, Button, "Benchmark",                                                       \
      At(ControlArea::LeftColumn, 5, 0).Size(75, 25).Gap(4).Aligned(PlaceAlign::Centre), NoOption,        \
      "Benchmark the chosen candidate on both workloads (a few seconds)")                                 \
    X(Edit, AlignCheckEdit, Edit, "AlignCheckEdit",                                                       \
      At(ControlArea::LeftColumn, 6, 0).Size(121, 21).Gap(16).AfterStretch(1), NoOption,                  \
      "The result of Align Check")                                                                        \
    X(Button, AlignCheckButton, Button, "Align Check",                                                    \
      At(ControlArea::LeftColumn, 7, 0).Size(75, 25).Gap(4).Aligned(PlaceAlign::Centre), NoOption,        \
      "Check that the four alignment copies of every candidate are alike (under a second)")               \
    X(StaticControl, Label12, Label, "ShowError Dialog", At(ControlArea::LeftColumn, 8, 0).Gap(10),       \
      NoOption, "Whether each validation failure opens a message box")                                    \
    X(CheckBox, ShowErrorDialogCheckBox, CheckBox, "ShowErrorDialogCheckBox",                             \
      At(ControlArea::LeftColumn, 9, 0).Size(97, 17), NoOption,                                           \
      "When ticked, each failed validation test opens a message box with the bytes that differ")          \
    /* Candidate selection. */                                                                            \
    X(RadioGroup, FunctionSelectionRadioGroup, RadioGroup, "Function Selection",                          \
      At(ControlArea::Body, 0, 1).Size(346, 569), TwoColumns,                                             \
      "The candidates; the chosen one is the one Validate and Benchmark run")                             \
    /* Report and the buttons below it. */                                                                \
    X(ReportPane, ReportRichEdit, ReportPane, "ReportRichEdit",                                           \
      At(ControlArea::Report, 0, 0).Span(1, 4).Size(329, 521), NoTabStop,                                 \
      "The report: one line per validation or benchmark; it can be edited, saved and printed")            \
    X(Button, ClearButton, Button, "Clear", At(ControlArea::Report, 1, 0).Size(75, 25), NoOption,         \
      "Remove every line of the report")                                                                  \
    X(Button, CleanResultsButton, Button, "Clean Results", At(ControlArea::Report, 2, 0).Size(75, 25),    \
      NoOption, "Removes multiple results from same function. Preserves the fastest result")             \
    X(Button, ValidateAllButton, Button, "Validate All",                                                  \
      At(ControlArea::Report, 1, 1).Span(2, 1).Size(97, 41), NoOption,                                    \
      "Validate every candidate and append the results to the validation file (a few seconds)")           \
    X(Button, BenchmarkAllButton, Button, "Benchmark All",                                                \
      At(ControlArea::Report, 1, 2).Span(2, 1).Size(97, 41), NoOption,                                    \
      "Benchmark every candidate and append the results to the benchmark file "                           \
      "(5 to 10 minutes; Esc stops after the current candidate)")                        \
    /* Right column. */                                                                                   \
    X(StaticControl, Label3, Label, "Spread Bench 1", At(ControlArea::RightColumn, 0, 0).Span(1, 2),      \
      NoOption, "Bench 1 scores of the candidate with the largest run-to-run spread")                     \
    X(Edit, SpreadBench1Edit, Edit, "SpreadBench1Edit",                                                   \
      At(ControlArea::RightColumn, 1, 0).Span(1, 2).Size(161, 21), ReadOnlyField | NoTabStop,                  \
      "The fastest and slowest Bench 1 score of the candidate with the largest spread")                   \
    X(StaticControl, Label4, Label, "Spread Bench 2", At(ControlArea::RightColumn, 2, 0).Span(1, 2).Gap(3),\
      NoOption, "Bench 2 scores of the candidate with the largest run-to-run spread")                     \
    X(Edit, SpreadBench2Edit, Edit, "SpreadBench2Edit",                                                   \
      At(ControlArea::RightColumn, 3, 0).Span(1, 2).Size(161, 21), ReadOnlyField | NoTabStop,                  \
      "The fastest and slowest Bench 2 score of the candidate with the largest spread")                   \
    X(StaticControl, Label5, Label, "Max Spread [%]", At(ControlArea::RightColumn, 4, 0).Span(1, 2).Gap(3),\
      NoOption, "The largest run-to-run spread of the report's results")                                  \
    X(Edit, MaxSpreadBenchPercentageEdit, Edit, "MaxSpreadBenchPercentageEdit",                           \
      At(ControlArea::RightColumn, 5, 0).Span(1, 2).Size(161, 21), ReadOnlyField | NoTabStop,                  \
      "The largest run-to-run spread in percent; a click copies it to the clipboard")                     \
    X(StaticControl, Label6, Label, "Function Name", At(ControlArea::RightColumn, 6, 0).Span(1, 2).Gap(3), \
      NoOption, "The candidate with the largest run-to-run spread")                                       \
    X(Edit, FunctionNameEdit, Edit, "FunctionNameEdit",                                                   \
      At(ControlArea::RightColumn, 7, 0).Span(1, 2).Size(161, 21), ReadOnlyField | NoTabStop,                  \
      "The candidate with the largest run-to-run spread")                                                 \
    X(Button, SpreadTestButton, Button, "Spread Test",                                                    \
      At(ControlArea::RightColumn, 8, 0).Span(1, 2).Size(75, 25).Gap(3).Aligned(PlaceAlign::Centre),      \
      NoOption,                                                                                           \
      "Benchmark the chosen candidate 20 times to show its run-to-run spread (about a minute)")           \
    X(Button, BenchTest1Button, Button, "Bench Test 1", At(ControlArea::RightColumn, 9, 0).Size(75, 25).Gap(3),\
      NoOption,                                                                                           \
      "Run Benchmark All three times, appending three result blocks (15 to 30 minutes; Esc stops "        \
      "after the current candidate)")                                                                     \
    X(Button, BenchTest2Button, Button, "Bench Test 2", At(ControlArea::RightColumn, 9, 1).Size(75, 25).Gap(3),\
      NoOption,                                                                                           \
      "For each of candidates 1 to 3: benchmark it, then run Benchmark All; three result blocks "         \
      "(15 to 30 minutes; Esc stops after the current candidate)")                                        \
    X(StaticControl, Label10, Label, "Align Spread Bench 1",                                              \
      At(ControlArea::RightColumn, 10, 0).Span(1, 2).Gap(9), NoOption,                                    \
      "Bench 1 scores of the two alignment copies that differ most")                                      \
    X(Edit, AlignSpreadBench1Edit, Edit, "AlignSpreadBench1Edit",                                         \
      At(ControlArea::RightColumn, 11, 0).Span(1, 2).Size(161, 21), ReadOnlyField,                             \
      "The Bench 1 scores of the two alignment copies of one algorithm that differ most")                 \
    X(StaticControl, Label11, Label, "Align Spread Bench 2",                                              \
      At(ControlArea::RightColumn, 12, 0).Span(1, 2).Gap(3), NoOption,                                    \
      "Bench 2 scores of the two alignment copies that differ most")                                      \
    X(Edit, AlignSpreadBench2Edit, Edit, "AlignSpreadBench2Edit",                                         \
      At(ControlArea::RightColumn, 13, 0).Span(1, 2).Size(161, 21), ReadOnlyField,                             \
      "The Bench 2 scores of the two alignment copies of one algorithm that differ most")                 \
    X(StaticControl, Label7, Label, "Alignment Spread[%]",                                                \
      At(ControlArea::RightColumn, 14, 0).Span(1, 2).Gap(3), NoOption,                                    \
      "The largest spread between alignment copies of one algorithm")                                     \
    X(Edit, AlignMaxSpreadBenchPercentageEdit, Edit, "AlignMaxSpreadBenchPercentageEdit",                 \
      At(ControlArea::RightColumn, 15, 0).Span(1, 2).Size(161, 21), ReadOnlyField,                             \
      "Spread due to differences in code alignment inclusive measurement errors")                         \
    X(StaticControl, Label8, Label, "Function Name 1", At(ControlArea::RightColumn, 16, 0).Span(1, 2).Gap(3),\
      NoOption, "The first of the two alignment copies that differ most")                                 \
    X(Edit, AlignFunctionName1Edit, Edit, "AlignFunctionName1Edit",                                       \
      At(ControlArea::RightColumn, 17, 0).Span(1, 2).Size(161, 21), ReadOnlyField,                             \
      "The first of the two alignment copies that differ most")                                           \
    X(StaticControl, Label9, Label, "Function Name 2", At(ControlArea::RightColumn, 18, 0).Span(1, 2).Gap(3),\
      NoOption, "The second of the two alignment copies that differ most")                                \
    X(Edit, AlignFunctionName2Edit, Edit, "AlignFunctionName2Edit",                                       \
      At(ControlArea::RightColumn, 19, 0).Span(1, 2).Size(161, 21), ReadOnlyField,                             \
      "The second of the two alignment copies that differ most")                                          \
    /* The toolkit's standard Close button; its caption is the toolkit's. */                              \
    X(Button, BitBtn1, CloseButton, "",                                                                   \
      At(ControlArea::RightColumn, 20, 0).Span(1, 2).Size(75, 25).AfterStretch(1).Aligned(PlaceAlign::Right),\
      NoOption, "Close the window and end the program; during a run, stop after the current candidate")   \
    X(StaticControl, SaveDialog, SaveDialog, "", At(ControlArea::None, 0, 0), NoOption,                   \
      "The dialog Save asks for the report's file name with")

// The controls by their position in the list.
enum class ControlId : std::size_t {
// Turns each row of the list into one enumerator, named like the control; the ellipsis takes the
// other arguments, which are not needed here. No enumerator is given a value, so they count up
// from 0: Panel1 is 0, SaveReportSpeedButton 1, PrintReportSpeedButton 2. Since the names become
// enumerators and also members of TMainForm, each must be a valid identifier that occurs only once
// in the list; a repeated name does not compile.
#define CASEWRIGHT_CONTROL_ID(Type, Name, ...) Name,
    // The values follow the order of the rows, so inserting a row shifts the value of every
    // control after it. Code should therefore name the enumerator and not store or write out its
    // number. A new row needs no edit here: the same expansion gives it an id, a table entry, a
    // form member and a place in the form's control pointers. The comma after the last enumerator
    // is allowed.
    CASEWRIGHT_MAIN_FORM_CONTROLS(CASEWRIGHT_CONTROL_ID)
#undef CASEWRIGHT_CONTROL_ID
};

// The design data of the controls, one entry per row and in the same order as ControlId, which is
// what lets an id serve as an index. #Name turns the identifier into the text that FindControl
// compares. Tooltip comes before Place and Options in the braces, unlike in the list, because that
// is the order ControlEntry takes them in. A row must supply exactly seven arguments; the commas
// within At(...) and Span(...) are protected by their parentheses. As the table is constexpr, each
// Place and Options must be a constant expression.
inline constexpr ControlEntry MainFormControls[] = {
#define CASEWRIGHT_CONTROL_SPEC(Type, Name, Kind, Caption, Place, Options, Tooltip) \
    ControlEntry{#Name, ControlKind::Kind, Caption, Tooltip, Place, Options},
    CASEWRIGHT_MAIN_FORM_CONTROLS(CASEWRIGHT_CONTROL_SPEC)
#undef CASEWRIGHT_CONTROL_SPEC
};

// Taken from the table, so it follows the list when rows are added or removed. It is one more than
// the value of the last enumerator: SaveDialog is 43 and the count is 44. SaveDialog is included
// although its area is ControlArea::None, so the count is not the number of controls placed in the
// window.
inline constexpr std::size_t MainFormControlCount = std::size(MainFormControls);

// Works because ControlId and MainFormControls are expanded from the same list:
// ControlId::ClearButton is 17, and entry 17 is the one named "ClearButton" with the caption
// "Clear". The index is not checked, so id must be one of the enumerators and not a number cast to
// the type. The reference is to a table that lasts as long as the program, so a caller may keep
// it. The table is a compile-time constant and therefore ready whenever the member initializers of
// TMainForm call this, even for a form created during static initialization.
constexpr const ControlEntry& EntryOf(ControlId id) { return MainFormControls[static_cast<std::size_t>(id)]; }

}  // namespace casewright
