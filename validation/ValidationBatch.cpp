/*
 * Makes a list of candidates out of a set's text, runs the validation tests on one candidate at a
 * time and lays the verdicts out as a text table. ParseValidationSet turns rows of the two
 * candidate tables into ValidationMember values; ValidateMember takes one of them, points the
 * global SelectedFunction at it while the tests run and returns a ValidationVerdict. The functions
 * for the columns and verdict lines take the full member list, because the width of the name
 * column depends on all of it.
 */
#include "validation/ValidationBatch.h"

#include <algorithm>
#include <exception>
#include <set>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "candidates/Selection.h"
#include "harness/ExtraAvailability.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "strings/CandidateStep.h"
#include "validation/ValidationSuite.h"

namespace casewright {

namespace {

constexpr char CopiesPrefix[] = "copies:";
constexpr char SetForms[] = "all, extra, all+extra, copies:NAME or NAME,NAME,...";

// Rows of this table count as runnable on every processor, so RunsHere is fixed to true and Needs
// stays empty.
ValidationMember MemberOfRow(int row) {
    const CandidateRow& r = CandidateTable()[static_cast<std::size_t>(row)];
    return {r.Name, r.Entry, false, true, ""};
}

// Whether the row can run is settled here; ValidateMember relies on the flag and does not call an
// entry for which it is false.
ValidationMember MemberOfExtraRow(int row) {
    const ExtraCandidateRow& r = ExtraCandidateTable()[static_cast<std::size_t>(row)];
    return {r.Row.Name, r.Row.Entry, true, RunsHere(r), std::string(VectorExtensionText(r.Extra.Needs))};
}

int RowOfName(const std::string& name) {
    for (int row = 0; row < CandidateCount; ++row)
        if (name == CandidateTable()[static_cast<std::size_t>(row)].Name) return row;
    return -1;
}

// The member of a name in either table; nothing for an unknown name.
std::optional<ValidationMember> MemberOfName(const std::string& name) {
    // The main table is asked first, so its row would win if both tables held the name.
    if (const int row = RowOfName(name); row >= 0) return MemberOfRow(row);
    if (const int row = ExtraRowOfName(name); row >= 0) return MemberOfExtraRow(row);
    return std::nullopt;
}

// The four copies of the algorithm NAME names (a copy's name or the algorithm's), from either
// table; empty when it names none.
std::vector<ValidationMember> CopiesOf(const std::string& name) {
    std::vector<ValidationMember> members;
    // Row 0 belongs to no group of copies: the groups begin at row 1.
    for (int row = 1; row < CandidateCount; ++row) {
        const CandidateRow& r = CandidateTable()[static_cast<std::size_t>(row)];
        if (name == r.Algorithm || name == r.Name) {
            // Steps back to the first copy of the group. With four copies, row 7 gives 7 - 6 % 4 =
            // 5, so rows 5 to 8 are taken whichever of them was named.
            const int first = row - (row - 1) % CopiesPerGroup;
            for (int k = 0; k < CopiesPerGroup; ++k) members.push_back(MemberOfRow(first + k));
            return members;
        }
    }
    for (int row = 0; row < ExtraCandidateCount; ++row) {
        const CandidateRow& r = ExtraCandidateTable()[static_cast<std::size_t>(row)].Row;
        if (name == r.Algorithm || name == r.Name) {
            // Groups start at row 0 in this table, hence no shift by one: row 6 gives 6 - 6 % 4 =
            // 4, so rows 4 to 7.
            const int first = row - row % CopiesPerGroup;
            for (int k = 0; k < CopiesPerGroup; ++k) members.push_back(MemberOfExtraRow(first + k));
            return members;
        }
    }
    return members;
}

std::string TestText(const ValidationTest& test) {
    std::string text = test.Name;
    // Number 0 stands for a test without a number, which goes by its name alone.
    if (test.Number != 0) text += " (" + std::to_string(test.Number) + ")";
    return text;
}

// The suite's view of a run without a window: no dialog, no message.
class BatchHost final : public ValidationHost {
public:
    bool ShowErrorDialog() const override { return false; }
    void ShowMessage(const std::string&, const std::string&) override {}
};

// "not available on this processor (needs AVX2)".
std::string NotAvailableReason(const ValidationMember& member) {
    return std::string(NotAvailableText) + " (needs " + member.Needs + ")";
}

std::size_t NameWidth(const std::vector<ValidationMember>& members) {
    // Starts at the 9 characters of the heading, so a set of short names does not make the column
    // narrower than its title.
    std::size_t width = std::string("candidate").size();
    for (const ValidationMember& m : members) width = std::max(width, m.Name.size());
    return width;
}

std::string Padded(const std::string& text, std::size_t width) {
    // The sizes are unsigned, so they are compared before subtracting: a text of 7 in a width of 5
    // would otherwise ask for a huge run of spaces. A longer text is returned uncut.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::optional<std::vector<ValidationMember>> ExtraSetMembers(const std::string& text) {
    // No value, rather than an empty list, tells the caller to go on to its other forms.
    if (text != "extra" && text != "all+extra") return std::nullopt;
    std::vector<ValidationMember> members;
    if (text == "all+extra")
        for (int row = 0; row < CandidateCount; ++row) members.push_back(MemberOfRow(row));
    for (int row = 0; row < ExtraCandidateCount; ++row) members.push_back(MemberOfExtraRow(row));
    return members;
}

std::vector<ValidationMember> ParseValidationSet(const std::string& text, const std::string& option) {
    if (text == "all") {
        std::vector<ValidationMember> members;
        for (int row = 0; row < CandidateCount; ++row) members.push_back(MemberOfRow(row));
        return members;
    }
    if (auto extra = ExtraSetMembers(text)) return *extra;
    if (text.starts_with(CopiesPrefix)) {
        const std::string name = text.substr(std::string(CopiesPrefix).size());
        std::vector<ValidationMember> members = CopiesOf(name);
        if (members.empty())
            throw Error(option + " " + text + ": \"" + name +
                        "\" is no candidate with four copies (a name such as UpperCase_VAM_SSE2_7_a or UpperCase_CW_AVX2_1)");
        return members;
    }
    // Caught here only for a fitting message; further down the text would be reported as an
    // unknown candidate name.
    if (text.starts_with("fastest:"))
        throw Error(option + " " + text + ": validation takes no order of speed (the set is " + SetForms + ")");
    if (text.empty()) throw Error(option + " needs a set: " + SetForms);
    std::vector<ValidationMember> members;
    std::set<std::string> seen;
    for (const std::string& name : SplitText(text, ',')) {
        const std::optional<ValidationMember> member = MemberOfName(name);
        if (!member) throw Error(option + " " + text + ": \"" + name + "\" is no candidate (the set is " + SetForms + ")");
        // The set only finds repeats; the vector keeps the members in the order they were named.
        if (!seen.insert(name).second) throw Error(option + " " + text + ": \"" + name + "\" is named twice");
        members.push_back(*member);
    }
    return members;
}

ValidationVerdict ValidateMember(const ValidationMember& member) {
    // Starts as Passed, and only a failing test or a missing instruction set changes that.
    ValidationVerdict verdict{member, AlignmentDigit(member.Entry), ValidationOutcome::Passed, "", {}};
    JUnitSuiteLog log(member.Name, verdict.Digit);
    if (!member.RunsHere) {
        verdict.Outcome = ValidationOutcome::NotAvailable;
        verdict.Tests = std::move(log).Finish(NotAvailableReason(member));
        return verdict;
    }
    // The tests reach the candidate through this global, so each way out below has to put the
    // former function back, and two members must not be validated at the same time.
    const UpperCaseFunction before = SelectedFunction;
    SelectedFunction = member.Entry;
    BatchHost host;
    try {
        for (const ValidationTest& test : ValidationTests()) {
            // An error out of a test (a processor fault of the candidate included) is its
            // failure; running out of memory passes on, as in every command.
            bool passed = false;
            log.Started(test);
            // Three endings are possible: true with `passed` set, true with `passed` still false
            // when the test itself says no, and false after an error, which the second lambda has
            // put into words.
            const bool ended = CandidateStep([&] { passed = test.Run(host); }, [&](const std::exception& error) {
                verdict.FailedTest = TestText(test) + ": " + ErrorMessage(error);
            });
            log.Finished(ended && passed);
            if (!ended || !passed) {
                verdict.Outcome = ValidationOutcome::Failed;
                // After an error FailedTest already holds the test with its message and must not
                // be overwritten.
                if (ended) verdict.FailedTest = TestText(test);
                log.Failed("Failed at " + verdict.FailedTest);
                // The first failure ends the run; the tests after it are not started, and the
                // closing Finish is given NotReachedText for them.
                break;
            }
        }
    } catch (...) {
        // An exception that CandidateStep lets through must not leave the candidate selected
        // either.
        SelectedFunction = before;
        throw;
    }
    SelectedFunction = before;
    verdict.Tests = std::move(log).Finish(NotReachedText);
    return verdict;
}

std::string ValidationHeadLine(const VectorSupport& support) {
    return "Vector extensions of this processor: " + VectorSupportText(support);
}

std::string ValidationColumnsLine(const std::vector<ValidationMember>& members) {
    return Padded("candidate", NameWidth(members)) + "  digit  verdict";
}

std::string ValidationVerdictLine(const ValidationVerdict& verdict, const std::vector<ValidationMember>& members) {
    std::string text;
    switch (verdict.Outcome) {
        case ValidationOutcome::Passed: text = "Passed"; break;
        case ValidationOutcome::Failed: text = "Failed at " + verdict.FailedTest; break;
        case ValidationOutcome::NotAvailable: text = NotAvailableReason(verdict.Member); break;
    }
    // The digit is padded to 5, the length of its heading, which keeps the verdicts under their
    // title.
    return Padded(verdict.Member.Name, NameWidth(members)) + "  " + Padded(verdict.Digit, 5) + "  " + text;
}

std::string ValidationCountLine(const std::vector<ValidationVerdict>& verdicts) {
    int passed = 0, failed = 0, absent = 0;
    for (const ValidationVerdict& v : verdicts) {
        if (v.Outcome == ValidationOutcome::Passed) ++passed;
        if (v.Outcome == ValidationOutcome::Failed) ++failed;
        if (v.Outcome == ValidationOutcome::NotAvailable) ++absent;
    }
    std::string text = std::to_string(verdicts.size()) + (verdicts.size() == 1 ? " candidate: " : " candidates: ") +
                       std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    // Three verdicts, one of each outcome, give "3 candidates: 1 passed, 1 failed, 1 " and
    // NotAvailableText; with none absent the text ends after the failures.
    if (absent > 0) text += ", " + std::to_string(absent) + " " + NotAvailableText;
    return text;
}

std::string ValidationTableText(const std::vector<ValidationVerdict>& verdicts, const VectorSupport& support) {
    std::vector<ValidationMember> members;
    // The members are gathered before any line is formed, so that the heading and all rows get the
    // same name width.
    for (const ValidationVerdict& v : verdicts) members.push_back(v.Member);
    std::string text = ValidationHeadLine(support) + "\n" + ValidationColumnsLine(members) + "\n";
    for (const ValidationVerdict& v : verdicts) text += ValidationVerdictLine(v, members) + "\n";
    return text + ValidationCountLine(verdicts) + "\n";
}

}  // namespace casewright
