// Validate and Validate All through the recording toolkit: captions, verdict colours, report
// lines, the error path that leaves blue and "Running", priority, progress and the file block.
#include "validation/ValidationRuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "candidates/CandidateTable.h"
#include "form/ReportLog.h"
#include "support/ValidationTestCandidates.h"
#include "tests/form/FormFixture.h"

namespace casewright::testing {
namespace {

using ValidationRuns = FormFixture;

TEST_F(ValidationRuns, ValidateOfTheReferenceFailsAtTest13AndTurnsRed) {
    std::vector<std::pair<std::string, EditColour>> atRepaint;
    std::vector<RunProgress> progressAtRepaint;
    toolkit.OnRepaint = [&] {
        atRepaint.emplace_back(form->ValidateButton.Caption(), form->ValidationEdit.Colour());
        progressAtRepaint.push_back(form->Progress());
    };
    form->ValidateButton.Click();
    EXPECT_EQ(Report(), std::vector<std::string>{"UpperCase_RTL_IA32_1\t8\tFailed"});
    EXPECT_EQ(form->ValidationEdit.Colour(), EditColour::Red);
    EXPECT_EQ(form->ValidationEdit.Text(), "");
    EXPECT_EQ(form->ValidateButton.Caption(), "Validate");
    // "Running" and blue are shown before the suite runs.
    ASSERT_EQ(atRepaint.size(), 1u);
    EXPECT_EQ(atRepaint[0], std::make_pair(std::string("Running"), EditColour::Blue));
    // So is the candidate, in the progress display.
    EXPECT_EQ(progressAtRepaint[0], (RunProgress{"Validate", 0, 1, "UpperCase_RTL_IA32_1", false}));
    EXPECT_EQ(toolkit.ProgressReports().back(), (RunProgress{"Validate", 1, 1, "", true}));
    EXPECT_TRUE(toolkit.Messages().empty());  // the box is not ticked
}

TEST_F(ValidationRuns, TickedBoxShowsTheSuitesMessage) {
    form->ShowErrorDialogCheckBox.SetChecked(true);
    form->ValidateButton.Click();
    ASSERT_EQ(toolkit.Messages().size(), 1u);
    EXPECT_EQ(toolkit.Messages()[0], (RecordedMessage{"Function failed in Validate13 String: a", "Error"}));
}

TEST_F(ValidationRuns, ACorrectCandidatePassesAndTurnsGreen) {
    SelectedFunction = &ValidationByteLoop;
    form->ValidateButton.Click();
    const std::string digit = AlignmentDigit(&ValidationByteLoop);
    EXPECT_EQ(Report(), std::vector<std::string>{"UpperCase_RTL_IA32_1\t" + digit + "\tPassed"});
    EXPECT_EQ(form->ValidationEdit.Colour(), EditColour::Green);
    EXPECT_EQ(form->ValidateButton.Caption(), "Validate");
}

TEST_F(ValidationRuns, AnErrorOutOfTheSuiteRecordsFailedAndLeavesBlueAndRunning) {
    SelectedFunction = &ValidationFaultInTriples;  // faults in test 5, which catches nothing
    form->ValidateButton.Click();
    EXPECT_EQ(Report(), std::vector<std::string>{"UpperCase_RTL_IA32_1\t" +
                                                 AlignmentDigit(&ValidationFaultInTriples) +
                                                 "\tFailed"});
    EXPECT_EQ(form->ValidationEdit.Colour(), EditColour::Blue);
    EXPECT_EQ(form->ValidateButton.Caption(), "Running");
    EXPECT_TRUE(toolkit.Messages().empty());

    // The next validation that completes puts the caption back.
    SelectedFunction = &DoNothingCandidate;
    form->ValidateButton.Click();
    EXPECT_EQ(form->ValidateButton.Caption(), "Validate");
    EXPECT_EQ(form->ValidationEdit.Colour(), EditColour::Red);
}

TEST_F(ValidationRuns, ValidateAllGoesOnAfterAFaultAndAppendsTheWholeReport) {
    // The selection maps items to test candidates: item 1 faults, all others fail quickly.
    std::vector<int> selected;
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    list.OnClick = [&] {
        selected.push_back(list.ItemIndex());
        SelectedFunction = list.ItemIndex() == 1 ? &ValidationFaultInTriples : &DoNothingCandidate;
    };
    SelectedFunction = &DoNothingCandidate;  // item 0 is chosen already
    form->ReportRichEdit.Add("earlier line");

    struct Seen {
        std::string validateCaption, allCaption;
        EditColour colour;
        int lines;
    };
    std::vector<Seen> seen;
    toolkit.OnRepaint = [&] {
        seen.push_back({form->ValidateButton.Caption(), form->ValidateAllButton.Caption(),
                        form->ValidationEdit.Colour(), form->ReportRichEdit.Count()});
    };
    const int niceBefore = CurrentNice();

    form->ValidateAllButton.Click();

    // Item 0 was chosen already, so its click did not run.
    ASSERT_EQ(selected.size(), CandidateCount - 1u);
    EXPECT_EQ(selected.front(), 1);
    EXPECT_EQ(selected.back(), CandidateCount - 1);
    EXPECT_EQ(list.ItemIndex(), CandidateCount - 1);

    ASSERT_EQ(form->ReportRichEdit.Count(), 1 + CandidateCount);
    EXPECT_EQ(form->ReportRichEdit.Line(0), "earlier line");
    for (int i = 0; i < CandidateCount; ++i) {
        const std::string digit =
            AlignmentDigit(i == 1 ? &ValidationFaultInTriples : &DoNothingCandidate);
        EXPECT_EQ(form->ReportRichEdit.Line(i + 1),
                  std::string(CandidateTable()[i].Name) + "\t" + digit + "\tFailed");
    }

    // Repaints: the start, then for each candidate one in Validate and one after it. After the
    // faulting item 1 the caption stays "Running" and the colour blue until item 2 completes.
    ASSERT_EQ(seen.size(), 1u + 2u * CandidateCount);
    EXPECT_EQ(seen[0].allCaption, "Running");
    const Seen& afterItem1 = seen[1 + 2 * 1 + 1];
    EXPECT_EQ(afterItem1.lines, 3);
    EXPECT_EQ(afterItem1.validateCaption, "Running");
    EXPECT_EQ(afterItem1.colour, EditColour::Blue);
    const Seen& afterItem2 = seen[1 + 2 * 2 + 1];
    EXPECT_EQ(afterItem2.validateCaption, "Validate");
    EXPECT_EQ(afterItem2.colour, EditColour::Red);
    EXPECT_EQ(form->ValidateAllButton.Caption(), "Validate All");

    // The block holds the header lines, every report line and one empty line.
    const std::vector<std::string> file = ReadResultFile(form->ValidationFileName);
    ASSERT_EQ(file.size(), 2u + 1u + CandidateCount + 1u);
    EXPECT_NE(file[0].find("] Running \"casewright\" validation version "), std::string::npos)
        << file[0];
    EXPECT_EQ(file[1].rfind("OS: \"", 0), 0u) << file[1];
    EXPECT_EQ(std::vector<std::string>(file.begin() + 2, file.end() - 1), Report());
    EXPECT_EQ(file.back(), "");

    // Below normal: five steps nicer than before.
    EXPECT_EQ(CurrentNice(), std::min(niceBefore + 5, 19));

    // Progress: every candidate starts and finishes, and the run ends.
    const auto& progress = toolkit.ProgressReports();
    ASSERT_EQ(progress.size(), 1u + 2u * CandidateCount + 1u);
    EXPECT_EQ(progress.front(), (RunProgress{"Validate All", 0, CandidateCount, "", false}));
    EXPECT_EQ(progress[1], (RunProgress{"Validate All", 0, CandidateCount, "UpperCase_RTL_IA32_1", false}));
    EXPECT_EQ(progress[2], (RunProgress{"Validate All", 1, CandidateCount, "", false}));
    EXPECT_EQ(progress.back(), (RunProgress{"Validate All", CandidateCount, CandidateCount, "", true}));
}

TEST_F(ValidationRuns, AFileErrorLeavesTheHandlerAfterTheRunWithEveryLine) {
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    list.OnClick = [] { SelectedFunction = &DoNothingCandidate; };
    SelectedFunction = &DoNothingCandidate;
    // The directory goes during the run, after the run has checked that it can write there.
    const std::filesystem::path store = directory.Path() / "store";
    std::filesystem::create_directory(store);
    form->ValidationFileName = (store / "validation.txt").string();
    toolkit.OnProgress = [&](const RunProgress& p) {
        if (p.Done == 1) std::filesystem::remove_all(store);
    };
    try {
        form->ValidateAllButton.Click();
        ADD_FAILURE() << "no file error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(form->ValidationFileName), std::string::npos);
    }
    EXPECT_EQ(form->ReportRichEdit.Count(), CandidateCount);
    EXPECT_EQ(form->ValidateAllButton.Caption(), "Validate All");
    EXPECT_TRUE(toolkit.ProgressReports().back().Finished);
}

}  // namespace
}  // namespace casewright::testing
