// What the output of the portable, VAM general-register and RUK candidates does not show,
// seen by single-stepping their calls: the order and width of the result stores (the result
// positions each instruction changed, against the stores of the algorithm's walk, word and
// block layout, loop bounds and tail, replayed on the same initial buffer), and the string
// primitives each calls, with the length it passes to SetStringLength.
#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRTLUnit.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "strings/CountedString.h"
#include "strings/MemoryManager.h"
#include "support/CandidateCalls.h"
#include "support/CandidateChecks.h"
#include "support/ModuleChecks.h"

namespace casewright {
namespace {

// One store of an algorithm: `width` bytes at `start` (which may lie before position 0, in the
// Length field), holding the converted source bytes, or for `copy` the source bytes unchanged.
struct Store {
    int start;
    int width;
    bool copy = false;
};

using Model = std::function<std::vector<Store>(int length, std::uintptr_t result)>;

std::vector<Store> Bytes(int from, int to, int step) {
    std::vector<Store> stores;
    for (int i = from; i != to; i += step) stores.push_back({i, 1});
    return stores;
}

std::vector<Store> Upward(int length) { return Bytes(0, length, 1); }
std::vector<Store> Downward(int length) { return Bytes(length - 1, -1, -1); }

// The TEP loops: every byte copied, then each letter stored again; letter stores that change
// nothing drop out of the comparison, so every position gets both.
std::vector<Store> CopyThenStore(int length) {
    std::vector<Store> stores;
    for (int i = 0; i < length; ++i) {
        stores.push_back({i, 1, true});
        stores.push_back({i, 1});
    }
    return stores;
}

// Words upward while the bound holds for the word after the next, then the bytes left.
std::vector<Store> WordsThenBytes(int length, bool inclusiveBound) {
    std::vector<Store> stores;
    int next = 0;
    if (length >= 4) {
        int p = 0;
        stores.push_back({0, 4});
        while (inclusiveBound ? p + 8 <= length : p + 8 < length) {
            p += 4;
            stores.push_back({p, 4});
        }
        next = p + 4;
    }
    for (int i = next; i < length; ++i) stores.push_back({i, 1});
    return stores;
}

// The last word at L-4, then the words at multiples of 4 from the top down.
std::vector<Store> WordsDownward(int length) {
    std::vector<Store> stores{{length - 4, 4}};
    for (int p = (length - 1) & ~3; p >= 4;) {
        p -= 4;
        stores.push_back({p, 4});
    }
    return stores;
}

// The last word at L-4, then the words at 0, 4, .. below E = (L-1) AND NOT 3.
std::vector<Store> LastWordThenUpward(int length) {
    std::vector<Store> stores{{length - 4, 4}};
    for (int p = 0; p < ((length - 1) & ~3); p += 4) stores.push_back({p, 4});
    return stores;
}

// A 16-byte block at p, as two 8-byte groups or one 16-byte store.
void Block(std::vector<Store>& stores, int p, bool halves) {
    if (halves) {
        stores.push_back({p, 8});
        stores.push_back({p + 8, 8});
    } else {
        stores.push_back({p, 16});
    }
}

// Table bytes downward below 16; from 16 the blocks at L + k, k = -L, then k = (k + 16) AND -16.
std::vector<Store> BlocksFromTheEnd(int length, bool halves) {
    if (length < 16) return Downward(length);
    std::vector<Store> stores;
    int k = -length;
    do {
        Block(stores, length + k, halves);
        k = (k + 16) & -16;
    } while (k != 0);
    return stores;
}

// Words up to 32 bytes; beyond, head, tail and the middle from q = 16 - (R mod 16).
std::vector<Store> HeadTailMiddle(int length, std::uintptr_t result, bool halves) {
    if (length <= 32) return LastWordThenUpward(length);
    std::vector<Store> stores;
    Block(stores, 0, halves);
    Block(stores, length - 16, halves);
    int q = 16 - static_cast<int>(result % 16);
    do {
        Block(stores, q, halves);
        q += 16;
    } while (q < length - 16);
    return stores;
}

// The stores of a row's store model, or null for the models whose stores other tests check
// (the reference's groups, and the VAM vector frames in the VAM vector tests).
Model StoresOf(const CandidateRow& row) {
    const bool halves = UsesMmxRegisters(row.Facts);
    switch (row.Facts.Stores) {
        case StoreModel::BytesUpward: return [](int l, std::uintptr_t) { return Upward(l); };
        // RUK IA32_0's store at position L puts the converted terminator over the zero: no change.
        case StoreModel::BytesDownward: return [](int l, std::uintptr_t) { return Downward(l); };
        case StoreModel::CopyThenStore: return [](int l, std::uintptr_t) { return CopyThenStore(l); };
        case StoreModel::WordsThenBytes:
            return [](int l, std::uintptr_t) { return WordsThenBytes(l, true); };
        case StoreModel::WordsThenBytesBelow:
            return [](int l, std::uintptr_t) { return WordsThenBytes(l, false); };
        case StoreModel::WordsDownward: return [](int l, std::uintptr_t) { return WordsDownward(l); };
        case StoreModel::BlocksFromTheEnd:
            return [halves](int l, std::uintptr_t) { return BlocksFromTheEnd(l, halves); };
        case StoreModel::HeadTailMiddle:
            return [halves](int l, std::uintptr_t r) { return HeadTailMiddle(l, r, halves); };
        case StoreModel::Unset:
        case StoreModel::GroupsDownward:
        case StoreModel::VamTiered:
        case StoreModel::VamTwoTier:
        case StoreModel::VamHeadThenAligned: return nullptr;
    }
    return nullptr;
}

// The rows whose stores are replayed here: the portable, VAM general-register and RUK ones.
bool ReplayedHere(const CandidateRow& row) {
    return row.Facts.In == Module::RTL || row.Facts.In == Module::RUK ||
           (row.Facts.In == Module::VAM && row.Facts.Needs == InstructionSet::General);
}

// What the trap handler sees: the result positions 0..L-1 when the candidate's own code first
// runs after the resize, and after that the positions each of its instructions changed.
struct StoreTrace {
    std::uintptr_t begin = 0, end = 0;
    CountedString* result = nullptr;
    int length = 0;
    bool started = false;
    std::string initial;
    std::string current;
    std::vector<std::vector<int>> changes;
};

StoreTrace storeTrace;

void RecordOnTrap(int, siginfo_t*, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto rip = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    StoreTrace& t = storeTrace;
    if (rip < t.begin || rip >= t.end || *t.result == nullptr) return;
    const char* chars = *t.result;
    if (!t.started) {
        t.started = true;
        t.initial.assign(chars, static_cast<std::size_t>(t.length));
        t.current = t.initial;
        return;
    }
    std::vector<int> changed;
    for (int i = 0; i < t.length; ++i) {
        if (chars[i] != t.current[static_cast<std::size_t>(i)]) {
            changed.push_back(i);
            t.current[static_cast<std::size_t>(i)] = chars[i];
        }
    }
    if (!changed.empty()) t.changes.push_back(changed);
}

// The model's stores replayed on the initial buffer: the positions each one changes.
std::vector<std::vector<int>> Replay(const std::vector<Store>& stores, const std::string& source,
                                     const std::string& upper, std::string buffer) {
    std::vector<std::vector<int>> changes;
    for (const Store& store : stores) {
        std::vector<int> changed;
        for (int i = std::max(store.start, 0); i < store.start + store.width; ++i) {
            if (i >= static_cast<int>(buffer.size())) continue;
            const char value = (store.copy ? source : upper)[static_cast<std::size_t>(i)];
            if (buffer[static_cast<std::size_t>(i)] != value) {
                buffer[static_cast<std::size_t>(i)] = value;
                changed.push_back(i);
            }
        }
        if (!changed.empty()) changes.push_back(changed);
    }
    return changes;
}

std::string Text(const std::vector<std::vector<int>>& changes) {
    std::ostringstream text;
    for (const auto& set : changes) {
        text << " {";
        for (std::size_t k = 0; k < set.size(); ++k) {
            // Runs are written first-last.
            std::size_t run = k;
            while (run + 1 < set.size() && set[run + 1] == set[run] + 1) ++run;
            text << (k ? "," : "") << set[k];
            if (run > k) text << "-" << set[run];
            k = run;
        }
        text << "}";
    }
    return text.str();
}

// A memory manager that hands out the next block of a fixed arena, so that the stepped
// SetStringLength runs few instructions, with the first character at a chosen address modulo
// 16. Freeing does nothing; the arena is reused from its start for every call.
struct ArenaManager {
    alignas(16) static inline unsigned char arena[1 << 14];
    static inline std::size_t next = 0;
    static inline int characterAlignment = 0;
    static void Reset(int alignment) {
        next = 0;
        characterAlignment = alignment;
    }
    static void* Allocate(std::int32_t size) {
        // Block start + 8 at the wanted alignment, every block on a fresh 64-byte line.
        std::size_t start = (next + 63) / 64 * 64 + static_cast<std::size_t>(characterAlignment + 8) % 16;
        if (size <= 0 || start + static_cast<std::size_t>(size) + 4 > sizeof arena) return nullptr;
        next = start + static_cast<std::size_t>(size) + 4;
        return arena + start;
    }
    static std::int32_t Free(void*) { return 0; }
    static void* Resize(void*, std::int32_t) { return nullptr; }
};

class StoreOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeUpperCaseRTLUnit();
        InitializeUpperCaseVAMUnit();
        InitializeUpperCaseRUKUnit();
    }
    static void TearDownTestSuite() {
        FinalizeUpperCaseRUKUnit();
        FinalizeUpperCaseVAMUnit();
        FinalizeUpperCaseRTLUnit();
    }
};

TEST_F(StoreOrder, EachCandidateStoresInItsAlgorithmsOrderAndWidths) {
    // Byte and word loops: every length through two unrolled passes of eight and the first
    // words and tails, and 31..33. Vector paths: every length up to the third block and a few
    // beyond. The result alignment goes with the length, so that 33..48 meet every start of
    // the middle run.
    std::vector<int> shortLengths, vectorLengths;
    for (int l = 1; l <= 17; ++l) shortLengths.push_back(l);
    for (int l : {31, 32, 33}) shortLengths.push_back(l);
    for (int l = 1; l <= 50; ++l) vectorLengths.push_back(l);
    for (int l : {63, 64, 65, 100}) vectorLengths.push_back(l);
    const std::uint32_t seed = 1109;
    int rows = 0;
    for (const CandidateRow& row : CandidateTable()) {
        const std::string name = row.Name;
        const Model stores = StoresOf(row);
        if (!ReplayedHere(row)) {
            // The reference and the VAM vector rows have their stores checked by their own tests.
            EXPECT_FALSE(stores) << name << ": a store model of the rows replayed here";
            continue;
        }
        ASSERT_TRUE(stores) << name << ": no replay of its store model (.Stores in the candidate list)";
        ++rows;
        ASSERT_NE(row.Entry, nullptr) << name;
        for (int length : HasVectorPath(row.Facts) ? vectorLengths : shortLengths) {
            // Letters and non-letters mixed, so that the TEP copies and stores differ; no zero
            // byte, so that every converted position differs from a zeroed buffer byte.
            std::mt19937 random(seed + static_cast<std::uint32_t>(length));
            std::string bytes(static_cast<std::size_t>(length), '\0');
            for (char& c : bytes)
                c = static_cast<char>(random() % 2 ? 'a' + random() % 26 : 1 + random() % 255);
            const std::string upper = testing::ExpectedUpper(bytes);
            StringVar source(StringFromBytes(bytes.data(), length));
            const int alignment = (length * 7 + 3) % 16;
            ArenaManager::Reset(alignment);
            ScopedMemoryManager arena({&ArenaManager::Allocate, &ArenaManager::Free,
                                       &ArenaManager::Resize});
            CountedString result = nullptr;

            storeTrace = StoreTrace{};
            storeTrace.begin = reinterpret_cast<std::uintptr_t>(row.Entry);
            storeTrace.end = reinterpret_cast<std::uintptr_t>(row.CodeEnd);
            storeTrace.result = &result;
            storeTrace.length = length;
            testing::SteppedCall(RecordOnTrap, row.Entry, source.Get(), &result);

            // The arena's block is dropped with the arena; the variable only goes out of scope.
            ASSERT_EQ(StringBytes(result), upper) << name << ", length " << length;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(result) % 16,
                      static_cast<std::uintptr_t>(alignment));
            ASSERT_TRUE(storeTrace.started) << name << ", length " << length;
            const auto expected =
                Replay(stores(length, reinterpret_cast<std::uintptr_t>(result)), bytes,
                       upper, storeTrace.initial);
            EXPECT_EQ(Text(storeTrace.changes), Text(expected))
                << name << ", length " << length << ", result alignment " << alignment
                << ", seed " << seed
                << ": result positions changed by each store, in order\n  source "
                << testing::HexBytes(bytes);
        }
    }
    EXPECT_GT(rows, 0);
}

// The primitives a candidate called, in order: every jump from its own code to one of them.
struct CallTrace {
    std::uintptr_t begin = 0, end = 0;
    bool previousInside = false;
    std::vector<std::string> calls;
};

CallTrace callTrace;

void RecordCallOnTrap(int, siginfo_t*, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto rip = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    CallTrace& t = callTrace;
    const bool inside = rip >= t.begin && rip < t.end;
    if (t.previousInside && !inside) {
        const auto length = static_cast<std::int32_t>(uc->uc_mcontext.gregs[REG_RSI]);
        if (rip == reinterpret_cast<std::uintptr_t>(&SetStringLength))
            t.calls.push_back("SetStringLength " + std::to_string(length));
        else if (rip == reinterpret_cast<std::uintptr_t>(&CharPointer))
            t.calls.push_back("CharPointer");
        else if (rip == reinterpret_cast<std::uintptr_t>(&StringLength))
            t.calls.push_back("StringLength");
        else if (rip == reinterpret_cast<std::uintptr_t>(&ReleaseString))
            t.calls.push_back("ReleaseString");
        // Anything else is the return into the caller.
    }
    t.previousInside = inside;
}

// The calls a row's facts give for a source of 5 characters, for an empty source (null, or
// Length 0), and for a Length field of -3 (empty: the algorithm does not test for a negative
// Length, so it is not called with one).
struct Calls {
    std::vector<std::string> FiveCharacters;
    std::vector<std::string> Empty;
    std::vector<std::string> NegativeLength;
};

Calls ExpectedCalls(const AlgorithmFacts& facts) {
    std::vector<std::string> length;
    if (facts.Length == LengthFrom::StringLengthCall) length.push_back("StringLength");
    Calls calls;
    calls.FiveCharacters = length;
    calls.FiveCharacters.push_back("SetStringLength 5");
    if (facts.Characters == CharactersFrom::CharPointerCall) calls.FiveCharacters.push_back("CharPointer");
    calls.Empty = length;
    calls.Empty.push_back(facts.Empty == EmptySource::Release ? "ReleaseString" : "SetStringLength 0");
    if (facts.Negative == NegativeLength::AsEmpty) calls.NegativeLength = calls.Empty;
    if (facts.Negative == NegativeLength::PassedOn) calls.NegativeLength = {"SetStringLength -3"};
    return calls;
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string text;
    for (const std::string& call : calls) text += (text.empty() ? "" : ", ") + call;
    return "[" + text + "]";
}

TEST_F(StoreOrder, EachCandidateCallsItsPrimitives) {
    StringVar five(StringFromText("a1Zz~"));
    StringVar zeroLength(StringFromText("abc"));
    HeaderOf(zeroLength.Get())->Length = 0;
    StringVar negativeLength(StringFromText("abc"));
    HeaderOf(negativeLength.Get())->Length = -3;
    int rows = 0;
    for (const CandidateRow& row : CandidateTable()) {
        const std::string name = row.Name;
        if (!ReplayedHere(row)) continue;
        const Calls calls = ExpectedCalls(row.Facts);
        const Calls* expected = &calls;
        ++rows;
        ASSERT_NE(row.Entry, nullptr) << name;
        struct Case {
            const char* what;
            CountedString source;
            const std::vector<std::string>* calls;
        };
        std::vector<Case> cases = {{"5 characters", five.Get(), &expected->FiveCharacters},
                                   {"null source", nullptr, &expected->Empty},
                                   {"Length 0", zeroLength.Get(), &expected->Empty}};
        if (!expected->NegativeLength.empty())
            cases.push_back({"Length -3", negativeLength.Get(), &expected->NegativeLength});
        for (const Case& c : cases) {
            StringVar result(StringFromText("entry value"));
            callTrace = CallTrace{};
            callTrace.begin = reinterpret_cast<std::uintptr_t>(row.Entry);
            callTrace.end = reinterpret_cast<std::uintptr_t>(row.CodeEnd);
            testing::SteppedCall(RecordCallOnTrap, row.Entry, c.source, result.Address());
            EXPECT_EQ(Joined(callTrace.calls), Joined(*c.calls)) << name << ", " << c.what;
            if (c.source == five.Get())
                EXPECT_EQ(StringBytes(result.Get()), "A1ZZ~") << name;
            else
                EXPECT_EQ(result.Get(), nullptr) << name << ", " << c.what;
        }
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace casewright
