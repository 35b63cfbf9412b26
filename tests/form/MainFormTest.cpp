// The main window's controls at design time, its creation steps, and the handlers that need
// nothing but the form: selection, Clear, Save and Print.
#include <gtest/gtest.h>

#include "harness/BenchmarkStrings.h"
#include "candidates/CandidateTable.h"
#include "sysinfo/WindowTitle.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

// The form's controls are the list's, in its order, each member the control of its name.
TEST(MainFormDesign, TheControlsAreTheListsInItsOrder) {
    RecordingToolkit toolkit;
    TMainForm form(toolkit);
    // This assertion stops the test on a wrong count, because the loop indexes Controls() up to
    // MainFormControlCount and would read past the end of a shorter list.
    ASSERT_EQ(form.Controls().size(), MainFormControlCount);
    for (std::size_t i = 0; i < MainFormControlCount; ++i) {
        const ControlEntry& entry = MainFormControls[i];
        const Control* control = form.Controls()[i];
        EXPECT_EQ(control->Name(), entry.Name);
        EXPECT_EQ(control->Kind(), entry.Kind) << entry.Name;
        EXPECT_EQ(control->Tooltip(), entry.Tooltip) << entry.Name;
        // The comparison is of addresses, so if two entries shared a name the lookup could return
        // just one of the two controls and the other's row would fail here.
        EXPECT_EQ(form.FindControl(entry.Name), control) << entry.Name;
    }
    // The loop goes through the list alone; these lines tie a name to the form member that the
    // handlers and other tests use directly.
    EXPECT_EQ(form.FindControl("ValidateButton"), &form.ValidateButton);
    EXPECT_EQ(form.FindControl("Label12"), &form.Label12);
    EXPECT_EQ(form.FindControl("BitBtn1"), &form.BitBtn1);
    // An unknown name gives a null pointer rather than an exception, which is why the table tests
    // below check the lookup's result before using it.
    EXPECT_EQ(form.FindControl("NoSuchControl"), nullptr);
}

// Every control says what it does; the long runs say about how long they take.
TEST(MainFormDesign, EveryControlHasATooltipAndTheLongRunsSayHowLong) {
    RecordingToolkit toolkit;
    TMainForm form(toolkit);
    for (const Control* control : form.Controls())
        EXPECT_GE(control->Tooltip().size(), 10u) << control->Name() << ": \"" << control->Tooltip() << "\"";
    // Each phrase is searched for within the tooltip, so the wording around it may change freely.
    // A run whose duration changes needs its row here and its tooltip changed together.
    struct Duration {
        const char* name;
        std::vector<const char*> says;
    } durations[] = {
        {"ValidateButton", {"under a second"}},
        {"BenchmarkButton", {"a few seconds"}},
        {"AlignCheckButton", {"under a second"}},
        {"ValidateAllButton", {"a few seconds"}},
        {"BenchmarkAllButton", {"every candidate", "5 to 10 minutes", "Esc"}},
        {"SpreadTestButton", {"20 times", "about a minute"}},
        {"BenchTest1Button", {"Benchmark All three times", "15 to 30 minutes", "Esc"}},
        {"BenchTest2Button", {"Benchmark All", "15 to 30 minutes", "Esc"}},
    };
    for (const auto& d : durations) {
        const Control* control = form.FindControl(d.name);
        ASSERT_NE(control, nullptr) << d.name;
        for (const char* words : d.says)
            EXPECT_NE(control->Tooltip().find(words), std::string::npos)
                << d.name << " does not say \"" << words << "\": " << control->Tooltip();
    }
    // The design's own tooltips stay word for word.
    EXPECT_EQ(form.CleanResultsButton.Tooltip(),
              "Removes multiple results from same function. Preserves the fastest result");
    EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Tooltip(),
              "Spread due to differences in code alignment inclusive measurement errors");
}

// The form is constructed but FormCreate is not called, so these are the values before any
// creation step. ValidationEdit, for example, still reads "ValidationEdit" here and is empty in
// StartUpState.
TEST(MainFormDesign, EveryControlWithItsDesignState) {
    RecordingToolkit toolkit;
    TMainForm form(toolkit);
    EXPECT_EQ(form.Caption(), "Casewright for Velotrix Version 3.6.5");

    struct ButtonCase {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"ValidateButton", "Validate"},       {"BenchmarkButton", "Benchmark"},
        {"AlignCheckButton", "Align Check"},  {"ClearButton", "Clear"},
        {"CleanResultsButton", "Clean Results"}, {"ValidateAllButton", "Validate All"},
        {"BenchmarkAllButton", "Benchmark All"}, {"SpreadTestButton", "Spread Test"},
        {"BenchTest1Button", "Bench Test 1"}, {"BenchTest2Button", "Bench Test 2"},
    };
    for (const auto& b : buttons) {
        // A dynamic_cast of a null pointer is null again, so the assertion after it covers both a
        // name that is not found and a control of another class.
        auto* button = dynamic_cast<Button*>(form.FindControl(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->Kind(), ControlKind::Button) << b.name;
        EXPECT_EQ(button->Caption(), b.caption) << b.name;
    }
    for (const char* name : {"SaveReportSpeedButton", "PrintReportSpeedButton", "AboutSpeedButton", "RankSpeedButton"}) {
        ASSERT_NE(form.FindControl(name), nullptr) << name;
        EXPECT_EQ(form.FindControl(name)->Kind(), ControlKind::SpeedButton) << name;
    }
    EXPECT_EQ(form.CleanResultsButton.Tooltip(),
              "Removes multiple results from same function. Preserves the fastest result");

    // The rows fall into three groups: AlignCheckEdit alone accepts typing, the other edits whose
    // names begin with Align are read-only but reachable with Tab, and the rest are read-only and
    // skipped by Tab.
    struct EditCase {
        const char* name;
        bool readOnly;
        bool tabStop;
    } edits[] = {
        {"ValidationEdit", true, false},
        {"RuntimeEdit", true, false},
        {"AlignCheckEdit", false, true},
        {"SpreadBench1Edit", true, false},
        {"SpreadBench2Edit", true, false},
        {"MaxSpreadBenchPercentageEdit", true, false},
        {"FunctionNameEdit", true, false},
        {"AlignSpreadBench1Edit", true, true},
        {"AlignSpreadBench2Edit", true, true},
        {"AlignMaxSpreadBenchPercentageEdit", true, true},
        {"AlignFunctionName1Edit", true, true},
        {"AlignFunctionName2Edit", true, true},
    };
    for (const auto& e : edits) {
        auto* edit = dynamic_cast<Edit*>(form.FindControl(e.name));
        ASSERT_NE(edit, nullptr) << e.name;
        EXPECT_EQ(edit->Text(), e.name);  // design-time text is the control's name
        EXPECT_EQ(edit->ReadOnly(), e.readOnly) << e.name;
        EXPECT_EQ(edit->TabStop(), e.tabStop) << e.name;
        EXPECT_EQ(edit->Colour(), EditColour::TooltipBackground) << e.name;
    }
    EXPECT_EQ(form.AlignMaxSpreadBenchPercentageEdit.Tooltip(),
              "Spread due to differences in code alignment inclusive measurement errors");

    struct LabelCase {
        const char* name;
        const char* caption;
    } labels[] = {
        {"Label1", "Validation"},           {"Label2", "Benchmark"},
        {"Label12", "ShowError Dialog"},    {"Label3", "Spread Bench 1"},
        {"Label4", "Spread Bench 2"},       {"Label5", "Max Spread [%]"},
        {"Label6", "Function Name"},        {"Label10", "Align Spread Bench 1"},
        {"Label11", "Align Spread Bench 2"}, {"Label7", "Alignment Spread[%]"},
        {"Label8", "Function Name 1"},      {"Label9", "Function Name 2"},
    };
    for (const auto& l : labels) {
        auto* label = dynamic_cast<StaticControl*>(form.FindControl(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->Caption(), l.caption) << l.name;
    }

    EXPECT_FALSE(form.ShowErrorDialogCheckBox.Checked());
    EXPECT_EQ(form.ShowErrorDialogCheckBox.Caption(), "ShowErrorDialogCheckBox");
    const RadioGroup& list = form.FunctionSelectionRadioGroup;
    EXPECT_EQ(list.Caption(), "Function Selection");
    EXPECT_EQ(list.Columns(), 2);
    // The count is asserted first because the next line reads Item(i) for each candidate.
    ASSERT_EQ(list.ItemCount(), CandidateCount);
    // The rows stand in the table's order, so a row's index is also its index in CandidateTable().
    // The selection test below relies on this when it passes a table index to SetItemIndex.
    for (int i = 0; i < CandidateCount; ++i) EXPECT_EQ(list.Item(i), CandidateTable()[i].Name);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(form.ReportRichEdit.Lines(), std::vector<std::string>{"ReportRichEdit"});
    EXPECT_FALSE(form.ReportRichEdit.TabStop());
    EXPECT_EQ(form.BitBtn1.Kind(), ControlKind::CloseButton);
    // The first test compares the count with MainFormControlCount, which moves with the list. This
    // literal does not, so adding or removing a control has to be confirmed here.
    EXPECT_EQ(form.Controls().size(), 44u);
    // The result lines do not exist until FormCreate makes them, and FormDestroy sets the pointer
    // back to null.
    EXPECT_EQ(form.ResultFileLines, nullptr);
}

using MainFormCreate = FormFixture;

// The fixture's SetUp has already run FormCreate with the real benchmark steps. It then replaces
// the file names with its own, so those are checked in the next test, which creates its form
// without the fixture.
TEST_F(MainFormCreate, StartUpState) {
    EXPECT_EQ(SelectedFunction, &UpperCase);
    EXPECT_EQ(form->FunctionSelectionRadioGroup.ItemIndex(), 0);
    EXPECT_EQ(form->ReportRichEdit.Count(), 0);
    // These are eleven of the twelve edits in the design table. Creation empties them, while
    // AlignCheckEdit, checked after the loop, keeps its design text.
    for (const Edit* edit :
         {&form->ValidationEdit, &form->RuntimeEdit, &form->SpreadBench1Edit,
          &form->SpreadBench2Edit, &form->AlignSpreadBench1Edit, &form->AlignSpreadBench2Edit,
          &form->FunctionNameEdit, &form->MaxSpreadBenchPercentageEdit,
          &form->AlignMaxSpreadBenchPercentageEdit, &form->AlignFunctionName1Edit,
          &form->AlignFunctionName2Edit}) {
        EXPECT_EQ(edit->Text(), "") << edit->Name();
    }
    EXPECT_EQ(form->AlignCheckEdit.Text(), "AlignCheckEdit");
    EXPECT_EQ(form->ReportRichEdit.TabStops(), (std::vector<int>{120, 140, 170, 200, 240}));
    // The fixture's counterOverride is in place before FormCreate asks for the frequency, so this
    // value comes from the scripted counter and is the same on every machine.
    EXPECT_EQ(CounterFrequency, 1'000'000);
    EXPECT_EQ(RunTimes.size(), 8u);
    ASSERT_NE(form->ResultFileLines, nullptr);
    EXPECT_TRUE(form->ResultFileLines->empty());
    EXPECT_EQ(StringBytes(Bench1Strings[34]), "Hurno");
    EXPECT_EQ(StringBytes(Bench2Strings[0]), "ASFghjhkUYTrVdrtyyhHGF");
}

TEST(MainFormStartUp, TitleAndFileNamesDescribeThisMachine) {
    RecordingToolkit toolkit;
    TMainForm form(toolkit);
    FormCreate(form, BenchmarkDataStartUp());
    // The expected texts are built on the machine running the test, since title and file names
    // differ between machines. The prefix check below pins the part of the title that is the same
    // everywhere.
    const MachineTexts expected = BuildMachineTexts(MainFormDesignCaption);
    EXPECT_EQ(form.Caption(), expected.Title);
    // With a start position of 0, rfind can match at the beginning and nowhere else, so this tests
    // that the caption starts with the text. The same words further along would give npos.
    EXPECT_EQ(form.Caption().rfind("Casewright for Velotrix Version 3.6.5   (", 0), 0u)
        << form.Caption();
    EXPECT_EQ(form.ValidationFileName, expected.FileNames.Validation);
    EXPECT_EQ(form.BenchmarkFileName, expected.FileNames.Benchmark);
    EXPECT_EQ(form.ResultsFileName, expected.FileNames.Results);
    EXPECT_EQ(toolkit.BatchMessages(), 0);  // no parameters: no batch message
    form.FormDestroy();
    EXPECT_EQ(form.ResultFileLines, nullptr);
    // The benchmark data is global and outlives the form. Tests without the fixture have no
    // TearDown to release it, so they do it themselves.
    ReleaseBenchmarkData();
}

// The benchmark layer's three steps run in their places: the string sets after the tab stops
// and before the selection handler, the frequency after it, RunTimes before the title.
TEST(MainFormStartUp, TheBenchmarkStepsRunInTheirPlace) {
    RecordingToolkit toolkit;
    // With a parameter given, a batch message is due. The run times step can then show that it has
    // not been posted yet, and the count after FormCreate that it was posted later.
    toolkit.SetCommandLineParameters({"-x"});
    TMainForm form(toolkit);
    std::vector<std::string> steps;
    const BenchmarkStartUp benchmark{
        [&] {
            steps.emplace_back("string sets");
            EXPECT_EQ(form.ReportRichEdit.TabStops().size(), 5u);
            SelectedFunction = nullptr;  // the selection handler, still to come, selects row 0
        },
        [&] {
            steps.emplace_back("frequency");
            // The previous step set SelectedFunction to null, so finding UpperCase here proves
            // that the selection handler ran between the two steps.
            EXPECT_EQ(SelectedFunction, &UpperCase);
        },
        [&] {
            steps.emplace_back("run times");
            EXPECT_EQ(form.Caption(), MainFormDesignCaption);
            EXPECT_EQ(form.ResultFileLines, nullptr);
            EXPECT_EQ(toolkit.BatchMessages(), 0);
        },
    };
    FormCreate(form, benchmark);
    // Comparing the whole list catches a step that is left out or called twice, as well as one out
    // of order.
    EXPECT_EQ(steps, (std::vector<std::string>{"string sets", "frequency", "run times"}));
    EXPECT_NE(form.Caption(), MainFormDesignCaption);
    EXPECT_EQ(toolkit.BatchMessages(), 1);
    form.FormDestroy();
}

TEST(MainFormStartUp, AnyParameterPostsTheBatchMessageOnce) {
    // An unknown switch, a file name and a pair of switches each lead to one message: the content
    // does not matter, and two parameters do not post two.
    for (const std::vector<std::string>& parameters :
         {std::vector<std::string>{"-x"}, {"results.txt"}, {"-c", "-v"}}) {
        // Each pass gets a new toolkit, so its message count and call list start empty.
        RecordingToolkit toolkit;
        toolkit.SetCommandLineParameters(parameters);
        TMainForm form(toolkit);
        FormCreate(form, BenchmarkDataStartUp());
        EXPECT_EQ(toolkit.BatchMessages(), 1) << parameters[0];
        // Posted as the last step: nothing repaints or runs after it during creation.
        ASSERT_FALSE(toolkit.Calls().empty());
        EXPECT_EQ(toolkit.Calls().back(), "PostBatchMessage");
    }
    ReleaseBenchmarkData();
}

TEST(MainFormStartUp, FailedFrequencyQueryStopsTheLaterSteps) {
    ScriptedCounter counter;
    counter.FrequencyAvailable = false;
    // Declared after the counter, the override is destroyed before it and so does not outlast the
    // object it refers to.
    const BenchmarkCounterOverride counterOverride(counter);
    // Both are globals that an earlier test may have filled. Resetting them makes the checks below
    // speak for this FormCreate alone.
    CounterFrequency = 0;
    RunTimes.clear();
    RecordingToolkit toolkit;
    toolkit.SetCommandLineParameters({"-v"});
    TMainForm form(toolkit);
    // The try block is used instead of EXPECT_THROW so that the message can be compared as well as
    // the type.
    try {
        FormCreate(form, BenchmarkDataStartUp());
        ADD_FAILURE() << "FormCreate went on without a frequency";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "QueryPerformanceFrequency failed");
    }
    // Steps 1 to 6 ran, 8 to 11 did not.
    EXPECT_EQ(form.ReportRichEdit.Count(), 0);
    EXPECT_EQ(form.ValidationEdit.Text(), "");
    // The string sets come before the frequency query and are therefore filled, while RunTimes
    // comes after it and is still empty.
    EXPECT_NE(Bench1Strings[1], nullptr);
    EXPECT_TRUE(RunTimes.empty());
    EXPECT_EQ(form.Caption(), MainFormDesignCaption);
    EXPECT_EQ(form.ValidationFileName, "");
    EXPECT_EQ(form.ResultFileLines, nullptr);
    // The "-v" parameter would have posted a message, but the exception leaves FormCreate before
    // that last step.
    EXPECT_EQ(toolkit.BatchMessages(), 0);
    // A benchmark then cannot give a score: it records a failure line.
    Session session;
    // The handler is called directly because ConnectBenchmarkRuns was not called for this form, so
    // its button has no benchmark handler.
    BenchmarkButtonClick(form, session);
    EXPECT_EQ(form.ReportRichEdit.Lines(),
              std::vector<std::string>{"UpperCase_RTL_IA32_1\t8\tFailed\t9999\t9999"});
    // Creation failed after the string sets were made, so they still have to be released.
    ReleaseBenchmarkData();
}

using MainFormHandlers = FormFixture;

TEST_F(MainFormHandlers, SelectionStoresTheRowsEntryAndRefusesNoItem) {
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    int chosen = -1;
    // The search starts at row 1 because row 0 is already selected and choosing it would show no
    // change. Rows without an entry are passed over; if no other row has one, chosen stays -1 and
    // the block below is skipped.
    for (int i = 1; i < CandidateCount; ++i) {
        if (CandidateTable()[i].Entry) {
            chosen = i;
            break;
        }
    }
    if (chosen > 0) {
        list.SetItemIndex(chosen);
        EXPECT_EQ(SelectedFunction, CandidateTable()[chosen].Entry);
        EXPECT_EQ(form->SelectedName(), CandidateTable()[chosen].Name);
    }
    list.SetItemIndex(0);
    EXPECT_EQ(SelectedFunction, &UpperCase);
    EXPECT_EQ(form->SelectedDigit(), "8");
    try {
        // The handler runs inside SetItemIndex, so its error reaches the caller here. The check
        // after the try block shows that the refused choice leaves the earlier function selected.
        list.SetItemIndex(-1);
        ADD_FAILURE() << "no item chosen was accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Invalid Function Number");
    }
    EXPECT_EQ(SelectedFunction, &UpperCase);
}

TEST_F(MainFormHandlers, ClearEmptiesOnlyTheReport) {
    form->ClearButton.Click();  // empty report: nothing happens
    form->ReportRichEdit.Add("a\t8\tPassed");
    // Text and colour are given values that differ from the start-up state, so a Clear that reset
    // them would be noticed.
    form->RuntimeEdit.SetText("123");
    form->ValidationEdit.SetColour(EditColour::Green);
    form->ClearButton.Click();
    EXPECT_EQ(form->ReportRichEdit.Count(), 0);
    EXPECT_EQ(form->RuntimeEdit.Text(), "123");
    EXPECT_EQ(form->ValidationEdit.Colour(), EditColour::Green);
}

TEST_F(MainFormHandlers, SaveWritesTheLinesWithCrLfBetweenThem) {
    // The executable is placed in a directory other than the current one, so that the check of
    // InitialDirectory below can tell the two apart.
    toolkit.SetExecutableFileName("/opt/casewright/bin/casewright");
    const std::string path = directory.File("saved.TXT");

    // Empty report: an empty file.
    toolkit.AnswerSaveDialog(path);
    form->SaveReportSpeedButton.Click();
    EXPECT_EQ(ReadBytes(path), "");

    form->ReportRichEdit.Add("a\t8\tPassed");
    form->ReportRichEdit.Add("b\tC\tFailed");
    form->SaveReportSpeedButton.Click();
    // Two lines give one separator and nothing after the last line. The scripted answer still
    // holds for this second save, which replaces the empty file from the first.
    EXPECT_EQ(ReadBytes(path), "a\t8\tPassed\r\nb\tC\tFailed");

    ASSERT_EQ(toolkit.SaveRequests().size(), 2u);
    const SaveDialogRequest& request = toolkit.SaveRequests()[0];
    EXPECT_EQ(request.Filters, (std::vector<SaveFileFilter>{{"Text files (*.txt)", "*.TXT"}}));
    // Beside the result files, not in the executable's directory.
    EXPECT_EQ(request.InitialDirectory, std::filesystem::current_path().string());
    EXPECT_EQ(request.FileName, "results.txt");
    EXPECT_TRUE(request.OverwritePrompt);
    EXPECT_TRUE(request.HideReadOnly);
    EXPECT_TRUE(request.Resizable);
    EXPECT_EQ(request.DefaultExtension, "");

    // Cancel writes nothing.
    toolkit.AnswerSaveDialog(std::nullopt);
    // The added line makes the report differ from the file, so a write despite Cancel would change
    // the bytes compared below.
    form->ReportRichEdit.Add("c\t0\tPassed");
    form->SaveReportSpeedButton.Click();
    EXPECT_EQ(ReadBytes(path), "a\t8\tPassed\r\nb\tC\tFailed");
}

TEST_F(MainFormHandlers, SaveIntoAMissingDirectoryRaisesAnErrorNamingTheFile) {
    // The temporary directory has no "missing" subdirectory, so the file cannot be opened for
    // writing.
    const std::string path = directory.File("missing/saved.txt");
    toolkit.AnswerSaveDialog(path);
    form->ReportRichEdit.Add("a\t8\tPassed");
    try {
        form->SaveReportSpeedButton.Click();
        ADD_FAILURE() << "the write into a missing directory succeeded";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // A failed save leaves the report as it was, so the user can save it again elsewhere.
    EXPECT_EQ(form->ReportRichEdit.Count(), 1);
}

TEST_F(MainFormHandlers, PrintIsOneJobTitledUpperCaseReport) {
    form->ReportRichEdit.Add("a\t8\tPassed");
    form->PrintReportSpeedButton.Click();
    ASSERT_EQ(toolkit.Prints().size(), 1u);
    EXPECT_EQ(toolkit.Prints()[0].Title, "UpperCase Report");
    // The job holds the report's lines as they stand, tabs included, with no heading line added to
    // them; the title travels separately.
    EXPECT_EQ(toolkit.Prints()[0].Lines, std::vector<std::string>{"a\t8\tPassed"});
}

}  // namespace
}  // namespace casewright::testing
