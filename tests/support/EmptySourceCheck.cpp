// The empty-source check: a null result and the entry value released once.
#include "support/EmptySourceCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "strings/CountedString.h"
#include "support/RecordingMemoryManager.h"

namespace casewright::testing {

// Crosses two forms of empty source with four states of the result variable, which makes eight
// calls per row, and compares the memory-manager calls of each with a fixed list. The strings are
// set up first and recording starts just before the candidate runs. A shared holder and a constant
// are inspected afterwards to show that releasing the entry value left them intact.
void ExpectEmptySourceReleasesEveryKindOfEntryValue(const std::vector<const CandidateRow*>& rows) {
    static constexpr auto kConstant = MakeConstantBlock("constant");
    StringVar zeroLength(StringFromText("not read"));
    // Only the header field changes; the pointer stays non-null and the characters stay in place,
    // so a candidate that tests for null alone does not recognise this source as empty.
    HeaderOf(zeroLength.Get())->Length = 0;
    enum Entry { Null, Unique, Shared, Constant };
    const char* const entryNames[] = {"null", "unique", "shared", "constant"};
    struct Case {
        Entry entry;
        std::vector<MemoryCall> calls;
    };
    const Case cases[] = {
        {Null, {}}, {Unique, {{MemoryCall::Free, 0}}}, {Shared, {}}, {Constant, {}}};
    for (const CandidateRow* row : rows) {
        for (CountedString source : {CountedString(nullptr), zeroLength.Get()}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(row->Name) + (source ? ", Length 0" : ", null source") +
                             ", " + entryNames[c.entry] + " entry value");
                StringVar holder(StringFromText("holder"));
                StringVar result;
                if (c.entry == Unique) result = StringVar(StringFromText("unique"));
                if (c.entry == Shared) ShareString(result.Address(), holder.Get());
                if (c.entry == Constant) ShareString(result.Address(), ConstantValue(kConstant));
                RecordingMemoryManager recording;
                row->Entry(source, result.Address());
                EXPECT_EQ(result.Get(), nullptr);
                EXPECT_EQ(recording.Calls(), c.calls);
                EXPECT_EQ(HeaderOf(holder.Get())->RefCount, 1);
                EXPECT_EQ(StringBytes(holder.Get()), "holder");
                EXPECT_EQ(StringBytes(ConstantValue(kConstant)), "constant");
            }
        }
    }
    // The count of 8 is given explicitly because the Length field now says 0.
    EXPECT_EQ(std::string(zeroLength.Get(), 8), "not read");
}

}  // namespace casewright::testing
