/*
 * Runs a validation set from the command line: it parses the set, validates each member and prints
 * its verdict at once, then adds the count and, if asked for, the JUnit file.
 */
#include "ui/ValidateCommand.h"

#include <exception>
#include <ostream>

#include "platform/Error.h"
#include "sysinfo/VectorSupport.h"
#include "validation/ValidationBatch.h"
#include "validation/ValidationJUnit.h"

namespace casewright {

int RunValidateCommand(const std::string& set, std::ostream& out, std::ostream& err, const std::string& junitFile) {
    try {
        // Parsed before the first line is printed, so a wrong set puts nothing on `out` and only a
        // message on `err`.
        const std::vector<ValidationMember> members = ParseValidationSet(set, ValidateOption);
        out << ValidationHeadLine(ProcessorVectorSupport()) << "\n" << ValidationColumnsLine(members) << "\n"
            << std::flush;
        std::vector<ValidationVerdict> verdicts;
        bool anyFailed = false;
        for (const ValidationMember& member : members) {
            verdicts.push_back(ValidateMember(member));
            // A failure sticks: Passed, Failed, Passed still returns 1, while NotAvailable does
            // not count as one.
            anyFailed |= verdicts.back().Outcome == ValidationOutcome::Failed;
            out << ValidationVerdictLine(verdicts.back(), members) << "\n" << std::flush;
        }
        out << ValidationCountLine(verdicts) << "\n" << std::flush;
        // Comes after the whole table, so an exception here changes the exit code but not the
        // printed verdicts.
        if (!junitFile.empty()) {
            std::vector<JUnitSuite> suites;
            for (const ValidationVerdict& verdict : verdicts) suites.push_back(verdict.Tests);
            WriteJUnitFile(junitFile, JUnitText(std::string(ValidateOption) + " " + set, suites, ThisRunProperties()));
        }
        return anyFailed ? 1 : 0;
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
}

}  // namespace casewright
