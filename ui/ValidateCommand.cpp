#include "ui/ValidateCommand.h"

#include <exception>
#include <ostream>

#include "platform/Error.h"
#include "sysinfo/VectorSupport.h"
#include "validation/ValidationBatch.h"

namespace casewright {

std::optional<std::string> ParseValidateRequest(const std::vector<std::string>& parameters) {
    bool any = false;
    for (const std::string& p : parameters) any |= p == ValidateOption;
    if (!any) return std::nullopt;
    std::optional<std::string> set;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string& p = parameters[i];
        if (p != ValidateOption) throw Error("unknown parameter " + p + " with " + ValidateOption + " (see --help)");
        if (set) throw Error(p + " is given twice");
        if (i + 1 >= parameters.size()) throw Error(p + " needs a value (see --help)");
        set = parameters[++i];
        ParseValidationSet(*set, ValidateOption);  // its errors now, before anything starts
    }
    return set;
}

int RunValidateCommand(const std::string& set, std::ostream& out, std::ostream& err) {
    try {
        const std::vector<ValidationMember> members = ParseValidationSet(set, ValidateOption);
        out << ValidationHeadLine(ProcessorVectorSupport()) << "\n" << ValidationColumnsLine(members) << "\n"
            << std::flush;
        std::vector<ValidationVerdict> verdicts;
        bool anyFailed = false;
        for (const ValidationMember& member : members) {
            verdicts.push_back(ValidateMember(member));
            anyFailed |= verdicts.back().Outcome == ValidationOutcome::Failed;
            out << ValidationVerdictLine(verdicts.back(), members) << "\n" << std::flush;
        }
        out << ValidationCountLine(verdicts) << "\n" << std::flush;
        return anyFailed ? 1 : 0;
    } catch (const std::exception& error) {
        err << "casewright: " << ErrorMessage(error) << "\n";
        return 1;
    }
}

}  // namespace casewright
