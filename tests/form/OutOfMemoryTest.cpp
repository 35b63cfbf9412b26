// A failed allocation inside a candidate is the machine's limit, not the candidate's verdict:
// it leaves Validate, Benchmark and their "All" runs at once, with no result block written.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <new>

#include "strings/CountedString.h"
#include "strings/MemoryManager.h"
#include "tests/form/FormFixture.h"

// A candidate whose result length the string layer can never serve, and one whose own
// allocation fails.
extern "C" inline void HugeResultCandidate(casewright::CountedString, casewright::CountedString* result) {
    SetStringLength(result, INT32_MAX);
}
extern "C" inline void BadAllocCandidate(casewright::CountedString, casewright::CountedString*) {
    throw std::bad_alloc();
}

namespace casewright::testing {
namespace {

using OutOfMemory = FormFixture;

// Runs `click` and tells whether an out-of-memory error of either kind left it.
bool EndsOutOfMemory(const std::function<void()>& click) {
    try {
        click();
    } catch (const OutOfMemoryError&) {
        return true;
    } catch (const std::bad_alloc&) {
        return true;
    }
    return false;
}

TEST_F(OutOfMemory, AnAllocationFailureInACandidateEndsTheCommandWithoutABlock) {
    const struct {
        const char* name;
        UpperCaseFunction entry;
    } candidates[] = {{"result too long", &HugeResultCandidate}, {"bad_alloc", &BadAllocCandidate}};
    const struct {
        const char* name;
        Button& button;
        std::string file;  // the result file of an "All" run, else empty
    } commands[] = {
        {"Validate", form->ValidateButton, ""},
        {"Benchmark", form->BenchmarkButton, ""},
        {"Validate All", form->ValidateAllButton, form->ValidationFileName},
        {"Benchmark All", form->BenchmarkAllButton, form->BenchmarkFileName},
    };
    RadioGroup& list = form->FunctionSelectionRadioGroup;
    for (const auto& candidate : candidates) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + ", " + candidate.name);
            // Item 0 does nothing, item 1 runs out of memory.
            list.OnClick = [&] { SelectedFunction = list.ItemIndex() == 1 ? candidate.entry : &DoNothingCandidate; };
            const bool all = !command.file.empty();
            list.SetItemIndex(all ? 0 : 1);
            form->ReportRichEdit.Clear();

            EXPECT_TRUE(EndsOutOfMemory([&] { command.button.Click(); }));

            // An "All" run stops at item 1 with item 0's line only; a single command adds none.
            EXPECT_EQ(form->ReportRichEdit.Count(), all ? 1 : 0);
            EXPECT_EQ(list.ItemIndex(), 1);
            if (all) {
                EXPECT_FALSE(std::filesystem::exists(command.file));
            }
        }
    }
}

}  // namespace
}  // namespace casewright::testing
