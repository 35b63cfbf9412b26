/*
 * Reads the text naming a Rank's candidates into a RankSet and raises an Error, quoting the text,
 * for one it cannot accept. Fixed words are compared first, then the two prefixes, and what
 * remains is taken as a comma list of names. Extra candidates are checked against the given vector
 * support on each path that can name them, so a set that is refused never reaches the rounds.
 */
#include "ui/RankSetText.h"

#include <set>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/ExtraCandidateTable.h"
#include "harness/ExtraAvailability.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace casewright {

namespace {

constexpr char FastestPrefix[] = "fastest:";
constexpr char CopiesPrefix[] = "copies:";
constexpr char ExtraSet[] = "extra";
constexpr char AllAndExtraSet[] = "all+extra";
constexpr char SetForms[] = "all, extra, all+extra, fastest:N, copies:NAME or NAME,NAME,...";

// Four digits at most keep std::stoi from overflowing, and digits alone keep it from throwing or
// taking a sign. "0020" reads as 20; the caller checks the range.
bool ParseCount(const std::string& text, int& count) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = std::stoi(text);
    return true;
}

}  // namespace

RankSet ParseRankSet(const std::string& text, const VectorSupport& support) {
    RankSet set;
    // A default RankSet stands for all candidates, so nothing is filled in.
    if (text == "all") return set;
    if (text == ExtraSet || text == AllAndExtraSet) {
        set.Kind = text == ExtraSet ? RankSetKind::Extra : RankSetKind::AllAndExtra;
        // One runnable extra candidate is enough; the set stays accepted when others of them
        // cannot run.
        if (!RunsAnyExtra(support))
            throw Error("--rank " + text + ": the extra candidates are " + NotAvailableText +
                        " (its vector extensions: " + VectorSupportText(support) + ")");
        return set;
    }
    if (text.starts_with(FastestPrefix)) {
        set.Kind = RankSetKind::Fastest;
        const std::string count = text.substr(std::string(FastestPrefix).size());
        // The order of the tests matters: set.Count is compared only once ParseCount has filled
        // it. So "fastest:0" fails the range and "fastest:x" the parse, with the same message.
        if (!ParseCount(count, set.Count) || set.Count < 1 || set.Count > CandidateCount)
            throw Error("--rank " + text + ": N of fastest:N must be a whole number from 1 to " +
                        std::to_string(CandidateCount));
        return set;
    }
    if (text.starts_with(CopiesPrefix)) {
        set.Kind = RankSetKind::Copies;
        const std::string name = text.substr(std::string(CopiesPrefix).size());
        const std::vector<RankMember> copies = CopyMembers(name);
        if (copies.empty())
            throw Error("--rank " + text + ": \"" + name +
                        "\" is no candidate with four copies (a name such as UpperCase_VAM_SSE2_7_a or UpperCase_CW_AVX2_1)");
        // Only extra copies are tested against `support`, and one that cannot run refuses the
        // whole set.
        for (const RankMember& copy : copies)
            if (copy.Extra)
                if (const std::string refused = NotRunText(copy.Row, support); !refused.empty())
                    throw Error("--rank " + text + ": " + refused);
        // Keeps the name as given rather than the four copies, which were looked up here just to
        // check it.
        set.Names = {name};
        return set;
    }
    set.Kind = RankSetKind::Names;
    if (text.empty()) throw Error(std::string("--rank needs a set: ") + SetForms);
    std::set<std::string> seen;
    for (const std::string& name : SplitText(text, ',')) {
        // The main table is asked first, and a negative row sends the name on to the extra one.
        // Only names found there need the processor check.
        if (RowOfName(name) < 0) {
            const int extra = ExtraRowOfName(name);
            if (extra < 0)
                throw Error("--rank " + text + ": \"" + name + "\" is no candidate (the set is " + SetForms + ")");
            if (const std::string refused = NotRunText(extra, support); !refused.empty())
                throw Error("--rank " + text + ": " + refused);
        }
        // insert reports false for a name already seen, so "A,B,A" is refused at its third name.
        // Accepted names keep the order they were given in.
        if (!seen.insert(name).second) throw Error("--rank " + text + ": \"" + name + "\" is named twice");
        set.Names.push_back(name);
    }
    return set;
}

}  // namespace casewright
