// Validation of a set of candidates without the window: the 121's rows and the extra rows by
// the sets the Rank takes ("all", "copies:NAME", "NAME,NAME,...") and the two that reach the
// extra table ("extra", "all+extra"); a verdict per candidate with the test it failed, and the
// table of verdicts. Nothing here writes a result file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "candidates/UpperCaseFunction.h"
#include "sysinfo/VectorSupport.h"
#include "validation/ValidationJUnit.h"

namespace casewright {

struct ValidationMember {
    std::string Name;
    UpperCaseFunction Entry = nullptr;
    bool Extra = false;           // a row of the extra table
    bool RunsHere = true;         // false: not available on this processor, never called
    std::string Needs;            // an extra row's instruction sets ("AVX2")
};

// The members of "extra" (the extra rows in their order) and "all+extra" (the 121, then the
// extra rows); nothing for any other text. Kept apart from the other forms so that any command
// that takes sets can add these two.
std::optional<std::vector<ValidationMember>> ExtraSetMembers(const std::string& text);

// The members of a set: "all", "extra", "all+extra", "copies:NAME" (NAME one of the four copies
// of an algorithm of either table, or the algorithm's name) or a comma list of names of either
// table, each once. Raises Error saying what is wrong, with `option` ("--validate") in front.
std::vector<ValidationMember> ParseValidationSet(const std::string& text, const std::string& option);

enum class ValidationOutcome { Passed, Failed, NotAvailable };

struct ValidationVerdict {
    ValidationMember Member;
    std::string Digit;            // the entry address modulo 16
    ValidationOutcome Outcome = ValidationOutcome::Passed;
    std::string FailedTest;       // "ValidateTerminator (11)"; with ": message" for an error
    JUnitSuite Tests{};           // each test's verdict and time; the table's reason on a failure
};

// Runs the twelve tests on one member through SelectedFunction, which is put back afterwards;
// a member that does not run here is not called (its tests skipped, with the table's reason).
// The error dialog is never shown.
ValidationVerdict ValidateMember(const ValidationMember& member);

// The table of verdicts, one line per member in the set's order, under a head line naming the
// processor's vector extensions, and a closing count:
//   candidate                digit  verdict
//   UpperCase_RTL_IA32_1     8      Failed at ValidateResultOverrun (13)
//   UpperCase_CW_AVX2_1_a    0      Passed
//   UpperCase_CW_AVX512BW_1_a 8     not available on this processor (needs AVX-512F, AVX-512BW)
// HeadLine, ColumnsLine and VerdictLine give its parts for a caller that prints as it goes.
std::string ValidationHeadLine(const VectorSupport& support);
std::string ValidationColumnsLine(const std::vector<ValidationMember>& members);
std::string ValidationVerdictLine(const ValidationVerdict& verdict, const std::vector<ValidationMember>& members);
std::string ValidationCountLine(const std::vector<ValidationVerdict>& verdicts);
std::string ValidationTableText(const std::vector<ValidationVerdict>& verdicts, const VectorSupport& support);

}  // namespace casewright
