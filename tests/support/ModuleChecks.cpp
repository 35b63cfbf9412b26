// Checks shared by the candidate module tests.
#include "support/ModuleChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/FaultGuard.h"
#include "strings/CountedString.h"
#include "support/CandidateChecks.h"
#include "support/PageSource.h"
#include "support/RecordingMemoryManager.h"
#include "support/UpperCaseTable.h"

namespace casewright::testing {

std::string ExpectedUpper(const std::string& bytes) {
    std::string upper = bytes;
    // The cast to unsigned char keeps bytes from 0x80 up from becoming negative indexes where char
    // is signed.
    for (char& c : upper) c = static_cast<char>(UpperCaseOfByte[static_cast<unsigned char>(c)]);
    return upper;
}

int AlignmentOf(const void* p) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(p) % 16); }

// Each case changes one byte of the background, builds a new source from it and calls the row's
// entry directly, without a fault guard. A length of 0 makes no call, because there is no position
// to vary.
void ExpectEveryByteValueAtEveryPosition(const std::vector<const CandidateRow*>& rows,
                                         const ByteSweep& sweep) {
    for (const CandidateRow* row : rows) {
        // Reset per row, so a failing row stops its own sweep but the rows after it still run.
        bool failed = false;
        for (int length : sweep.Lengths) {
            for (const std::string& background : sweep.Backgrounds) {
                std::string bytes(static_cast<std::size_t>(length), '\0');
                // The background repeats over the length: "ab" at length 5 gives "ababa". It must
                // not be empty, since its size is the divisor.
                for (int i = 0; i < length; ++i)
                    bytes[i] = background[static_cast<std::size_t>(i) % background.size()];
                // Lives for one length and background, so with KeepResult the first call meets a
                // null variable and each later one the result of the call before.
                StringVar kept;
                for (int position = 0; position < length && !failed; ++position) {
                    const char saved = bytes[position];
                    for (int value = 0; value < 256 && !failed; ++value) {
                        bytes[position] = static_cast<char>(value);
                        StringVar source(StringFromBytes(bytes.data(), length));
                        StringVar fresh;
                        StringVar& result = sweep.KeepResult ? kept : fresh;
                        row->Entry(source.Get(), result.Address());
                        const std::string expected = ExpectedUpper(bytes);
                        // The length is checked before any character is read. On a mismatch the
                        // condition below short-circuits, so the terminator is read only at the
                        // end of a result of the right length, and the message prints -1 in its
                        // place.
                        const bool rightLength = StringLength(result.Get()) == length;
                        const std::string actual = rightLength ? StringBytes(result.Get()) : "";
                        if (!rightLength || actual != expected || result.Get()[length] != 0) {
                            ADD_FAILURE()
                                << row->Name << ", length " << length << ", byte "
                                << HexBytes(std::string(1, static_cast<char>(value)))
                                << " at position " << position << ", source alignment "
                                << AlignmentOf(source.Get()) << ", result alignment "
                                << AlignmentOf(result.Get()) << ", result Length "
                                << StringLength(result.Get()) << "\n  source   "
                                << HexBytes(bytes) << "\n  expected " << HexBytes(expected)
                                << "\n  actual   " << HexBytes(actual) << "\n  terminator "
                                << (rightLength ? int(static_cast<unsigned char>(result.Get()[length]))
                                                : -1);
                            failed = true;
                        }
                    }
                    // Puts the background byte back, so that the next position is again the only
                    // one that differs.
                    bytes[position] = saved;
                }
                if (failed) break;
            }
            if (failed) break;
        }
    }
}

void ExpectEveryByteValueAtEveryPositionOfShortStrings(const std::vector<const CandidateRow*>& rows) {
    // One byte value at one position, between neighbours that are letters at the ends of the
    // range and bytes just outside it, so each lane of a word meets every value.
    ByteSweep sweep;
    // The lengths add up to 136 positions, so with 256 values and three backgrounds each row that
    // passes gets 104448 calls.
    for (int length = 1; length <= 16; ++length) sweep.Lengths.push_back(length);
    sweep.Backgrounds = {"z", "`", "\x80"};
    ExpectEveryByteValueAtEveryPosition(rows, sweep);
}

void ExpectNoSourceReadBeyondTheLastCharacter(const std::vector<const CandidateRow*>& rows,
                                              const std::vector<int>& lengths, std::uint32_t seed) {
    for (const CandidateRow* row : rows) {
        for (int length : lengths) {
            const std::string bytes = TestBytes(length, seed);
            PageSource source(bytes, PageSource::LastCharacterAtPageEnd, 1);
            StringVar result;
            try {
                // The guard turns a processor fault into a ProcessorFault exception, so one bad
                // access becomes a reported failure and the remaining lengths and rows still run.
                Guarded([&] { row->Entry(source.Get(), result.Address()); });
            } catch (const ProcessorFault& fault) {
                ADD_FAILURE() << row->Name << ", length " << length << ": " << fault.what();
                // After a fault the result may be missing or half written, so it is not compared.
                continue;
            }
            // Compared as hex so that zero bytes and unprintable bytes show up in the failure
            // message.
            EXPECT_EQ(HexBytes(StringBytes(result.Get())), HexBytes(ExpectedUpper(bytes)))
                << row->Name << ", length " << length;
            EXPECT_EQ(result.Get()[length], 0) << row->Name << ", length " << length;
        }
    }
}

// Builds the entry value anew for each combination of row, source and case, calls the row while
// the memory-manager calls are recorded, then checks the result, the calls and the other owners.
void ExpectEmptySourceReleasesEveryKindOfEntryValue(const std::vector<const CandidateRow*>& rows) {
    static constexpr auto kConstant = MakeConstantBlock("constant");
    StringVar zeroLength(StringFromText("not read"));
    // Only the Length field changes; the eight characters stay in the block, so a write to them
    // can be found at the end.
    HeaderOf(zeroLength.Get())->Length = 0;
    enum Entry { Null, Unique, Shared, Constant };
    const char* const entryNames[] = {"null", "unique", "shared", "constant"};
    struct Case {
        Entry entry;
        std::vector<MemoryCall> calls;
    };
    // The expected calls per entry value: only a unique string is freed, while a shared one just
    // loses a reference and null and the constant need no call.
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
                // The result and holder now refer to the same string, so the count of 1 expected
                // below shows that the call gave up exactly one reference.
                if (c.entry == Shared) ShareString(result.Address(), holder.Get());
                if (c.entry == Constant) ShareString(result.Address(), ConstantValue(kConstant));
                // Declared after the setup so that the allocations above are not among the
                // recorded calls. It is also destroyed before result and holder, which are
                // released only after it is gone.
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
    // One zero-length source serves all rows, so a single check after the loops covers every call.
    // The count 8 is given explicitly because the Length field now says 0.
    EXPECT_EQ(std::string(zeroLength.Get(), 8), "not read");
}

}  // namespace casewright::testing
