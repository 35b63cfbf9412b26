#include "form/MainFormStartUp.h"

#include <iterator>

#include "candidates/CandidateTable.h"
#include "candidates/Selection.h"
#include "form/MainForm.h"
#include "sysinfo/WindowTitle.h"

namespace casewright {

void FormCreate(TMainForm& form, const BenchmarkStartUp& benchmark) {
    // 1. The reference.
    SelectedFunction = CandidateTable()[0].Entry;
    // 2. The report, its design-time line included.
    form.ReportRichEdit.Clear();
    // 3. The result fields; AlignCheckEdit keeps its design-time text.
    for (Edit* edit : {&form.ValidationEdit, &form.RuntimeEdit, &form.SpreadBench1Edit,
                       &form.SpreadBench2Edit, &form.AlignSpreadBench1Edit,
                       &form.AlignSpreadBench2Edit, &form.FunctionNameEdit,
                       &form.MaxSpreadBenchPercentageEdit, &form.AlignMaxSpreadBenchPercentageEdit,
                       &form.AlignFunctionName1Edit, &form.AlignFunctionName2Edit}) {
        edit->SetText("");
    }
    // 4. Tab stops.
    form.ReportRichEdit.SetTabStops(
        std::vector<int>(std::begin(ReportTabStops), std::end(ReportTabStops)));
    // 5. The benchmark string sets.
    benchmark.BuildStringSets();
    // 6. The selection handler, with the list's chosen item.
    form.FunctionSelectionRadioGroupClick();
    // 7. The counter frequency; its failure stops the steps that follow.
    benchmark.ReadCounterFrequency();
    // 8. RunTimes.
    benchmark.SizeRunTimes();
    // 9. Title and file names.
    const MachineTexts texts = BuildMachineTexts(form.Caption());
    form.SetCaption(texts.Title);
    form.ValidationFileName = texts.FileNames.Validation;
    form.BenchmarkFileName = texts.FileNames.Benchmark;
    form.ResultsFileName = texts.FileNames.Results;
    // 10. The result-file buffer.
    form.ResultFileLines = std::make_unique<std::vector<std::string>>();
    // 11. The batch message, for any parameter at all.
    if (!form.Host().CommandLineParameters().empty()) form.Host().PostBatchMessage();
}

}  // namespace casewright
