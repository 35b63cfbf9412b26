// What is particular to the RUK vector candidates: every lane converts the bytes around the
// letter range, no source byte outside the characters is read, MMX users leave the x87 unit
// usable, strings below the vector threshold run without any vector instruction, and each
// vector path uses only its own register file.
#include <gtest/gtest.h>

#include <signal.h>
#include <ucontext.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseRUKUnit.h"
#include "strings/CountedString.h"
#include "support/CandidateCalls.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"
#include "support/ModuleChecks.h"
#include "support/PageSource.h"
#include "support/VectorStateProbes.h"

namespace casewright {
namespace {

using testing::ExpectedUpper;
using testing::GuardedConvert;
using testing::PageSource;

// The RUK rows with a vector path, found in the table by their facts; each row's facts give the
// first length that takes the vector path and the register file that path works on.
bool IsSimdRow(const AlgorithmFacts& facts) { return facts.In == Module::RUK && HasVectorPath(facts); }

struct SimdRow {
    const CandidateRow* Row;
    const AlgorithmFacts* Of;
};

std::vector<SimdRow> SimdRows() {
    std::vector<SimdRow> rows;
    for (const CandidateRow* row : testing::RowsWhere(IsSimdRow)) rows.push_back({row, &row->Facts});
    return rows;
}

class RukSimd : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeUpperCaseRUKUnit();
        rows_ = SimdRows();
        ASSERT_EQ(static_cast<int>(rows_.size()), testing::CopiesWhere(IsSimdRow))
            << "every vector algorithm of the module in four copies";
        ASSERT_FALSE(rows_.empty());
        for (const SimdRow& r : rows_) ASSERT_NE(r.Row->Entry, nullptr) << r.Row->Name;
    }
    void TearDown() override { FinalizeUpperCaseRUKUnit(); }

    std::vector<SimdRow> rows_;
};

// The bytes on either side of the letter range and of the sign bit, which the signed compare
// after adding 5 has to tell apart.
constexpr unsigned char LaneBytes[] = {0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0xFA, 0xFB, 0xFF};
constexpr int LaneByteCount = sizeof LaneBytes;

// Strings that put every lane byte at every position: the lane bytes in turn, rotated, and each
// lane byte in every position of a string of the next one.
std::vector<std::string> LanePatterns(int length) {
    std::vector<std::string> patterns;
    for (int shift = 0; shift < LaneByteCount; ++shift) {
        std::string s(static_cast<std::size_t>(length), '\0');
        for (int i = 0; i < length; ++i)
            s[static_cast<std::size_t>(i)] = static_cast<char>(LaneBytes[(i + shift) % LaneByteCount]);
        patterns.push_back(s);
    }
    for (int v = 0; v < LaneByteCount; ++v)
        patterns.emplace_back(static_cast<std::size_t>(length),
                              static_cast<char>(LaneBytes[v]));
    return patterns;
}

TEST_F(RukSimd, LaneBytesConvertInEveryLanePosition) {
    const int lengths[] = {15, 16, 17, 23, 24, 31, 32, 33, 34, 40, 47, 48, 49, 63, 64, 65, 100};
    for (const SimdRow& r : rows_) {
        for (int length : lengths) {
            for (const std::string& bytes : LanePatterns(length)) {
                const std::string expected = ExpectedUpper(bytes);
                for (int align = 0; align < 16; ++align) {
                    testing::GuardPageMemoryManager guard;
                    guard.SetCharacterAlignment((align * 7 + 5) % 16);
                    StringVar source(StringFromBytes(bytes.data(), length));
                    guard.SetCharacterAlignment(align);
                    StringVar result;
                    try {
                        GuardedConvert(r.Row->Entry, source.Get(), result.Address());
                    } catch (const std::exception& error) {
                        FAIL() << r.Row->Name << ", length " << length << ", result alignment "
                               << align << ": " << error.what();
                    }
                    const std::string actual = StringBytes(result.Get());
                    if (actual != expected) {
                        FAIL() << r.Row->Name << ", length " << length << ", result alignment "
                               << align << "\n  source   " << testing::HexBytes(bytes)
                               << "\n  expected " << testing::HexBytes(expected)
                               << "\n  actual   " << testing::HexBytes(actual);
                    }
                }
            }
        }
    }
}

// Lengths on both sides of the thresholds and of the block and middle-run sizes, several seeds.
TEST_F(RukSimd, MatchTheReferenceAroundEveryThresholdAtEveryAlignment) {
    std::vector<int> lengths;
    for (int l = 0; l <= 72; ++l) lengths.push_back(l);
    for (int l : {79, 80, 81, 95, 96, 97, 111, 112, 113, 300, 301}) lengths.push_back(l);
    for (std::uint32_t seed : {7u, 1234u, 99991u}) {
        for (const SimdRow& r : rows_)
            EXPECT_EQ(testing::CheckCandidate(*r.Row, lengths, seed), "");
    }
}

// Source reads stay within positions 0..L-1 on the table, word and block paths (the word path
// of SSE_2, MMX_3 and SSE2_2 also reads the Length field's upper bytes for L < 4, which stay
// readable here), and nothing is written into the source.
TEST_F(RukSimd, ReadsNoSourceByteOutsideTheCharacters) {
    const std::uint32_t seed = 2027;
    std::vector<int> lengths;
    for (int l = 1; l <= 72; ++l) lengths.push_back(l);
    for (int l : {127, 128, 129, 4087, 4088, 4089, 4103}) lengths.push_back(l);
    for (const SimdRow& r : rows_) {
        for (int length : lengths) {
            const std::string bytes = testing::TestBytes(length, seed);
            for (auto placement : {PageSource::LastCharacterAtPageEnd, PageSource::LengthAtPageStart}) {
                PageSource source(bytes, placement);
                StringVar result;
                const char* where = placement == PageSource::LastCharacterAtPageEnd
                                        ? "last character at a page end"
                                        : "Length field at a page start";
                try {
                    GuardedConvert(r.Row->Entry, source.Get(), result.Address());
                } catch (const std::exception& error) {
                    FAIL() << r.Row->Name << ", length " << length << ", " << where << ", seed "
                           << seed << ": " << error.what();
                }
                const std::string actual = StringBytes(result.Get());
                if (actual != ExpectedUpper(bytes)) {
                    FAIL() << r.Row->Name << ", length " << length << ", " << where << ", seed "
                           << seed << "\n  source   " << testing::HexBytes(bytes)
                           << "\n  expected " << testing::HexBytes(ExpectedUpper(bytes))
                           << "\n  actual   " << testing::HexBytes(actual);
                }
            }
        }
    }
}

double X87Sum() { return X87Add(1.5, 2.25); }

// The check itself: an MMX register written without emms leaves the x87 stack full, so the
// sum cannot be formed.
TEST(VectorStateProbes, AnMmxStateLeftFullSpoilsTheX87Sum) {
    LeaveMmxStateFull();
    const unsigned tags = X87TagWord();
    const double sum = X87Sum();
    ResetX87();
    EXPECT_NE(tags, 0xFFFFu);
    EXPECT_TRUE(std::isnan(sum)) << sum;
    EXPECT_EQ(X87Sum(), 3.75);
}

TEST_F(RukSimd, X87ArithmeticWorksAfterAnMmxVectorPath) {
    for (const SimdRow& r : rows_) {
        if (!UsesMmxRegisters(*r.Of)) continue;
        for (int length : {r.Of->VectorFrom, r.Of->VectorFrom + 17, 100, 1000}) {
            const std::string bytes = testing::TestBytes(length, 5u);
            StringVar source(StringFromBytes(bytes.data(), length));
            StringVar result;
            ResetX87();
            r.Row->Entry(source.Get(), result.Address());
            const unsigned tags = X87TagWord();
            const double sum = X87Sum();
            ResetX87();
            EXPECT_EQ(tags, 0xFFFFu) << r.Row->Name << ", length " << length
                                     << ": x87 registers left in use";
            EXPECT_EQ(sum, 3.75) << r.Row->Name << ", length " << length;
            EXPECT_EQ(StringBytes(result.Get()), ExpectedUpper(bytes)) << r.Row->Name << ", length "
                                                               << length;
        }
    }
}

// Single-step tracing: after every instruction SIGTRAP arrives with the processor's x87, MMX
// and XMM state in the signal frame. Whenever the instruction just executed lies inside the
// candidate's own code, the state is compared with the one before it.
struct Trace {
    std::uintptr_t begin = 0, end = 0;
    bool previousInside = false;
    std::uintptr_t previousRip = 0;
    _libc_fpstate before{};
    int steps = 0;          // candidate instructions executed
    int x87Changes = 0;     // of which changed x87 / MMX state
    int xmmChanges = 0;     // of which changed XMM registers or MXCSR
    std::uintptr_t firstVectorRip = 0;
};

Trace trace;

void OnTrap(int, siginfo_t*, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    const std::uintptr_t rip = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    const _libc_fpstate* now = uc->uc_mcontext.fpregs;
    if (trace.previousInside && now != nullptr) {
        ++trace.steps;
        const bool x87 = now->cwd != trace.before.cwd || now->swd != trace.before.swd ||
                         now->ftw != trace.before.ftw ||
                         std::memcmp(now->_st, trace.before._st, sizeof now->_st) != 0;
        const bool xmm = now->mxcsr != trace.before.mxcsr ||
                         std::memcmp(now->_xmm, trace.before._xmm, sizeof now->_xmm) != 0;
        if (x87) ++trace.x87Changes;
        if (xmm) ++trace.xmmChanges;
        if ((x87 || xmm) && trace.firstVectorRip == 0) trace.firstVectorRip = trace.previousRip;
    }
    trace.previousInside = rip >= trace.begin && rip < trace.end;
    trace.previousRip = rip;
    if (trace.previousInside && now != nullptr) trace.before = *now;
}

// Runs one candidate call single-stepped and returns what its own instructions changed.
Trace Stepped(const CandidateRow& row, int length) {
    const std::string bytes = testing::TestBytes(length, 11u);
    StringVar source(StringFromBytes(bytes.data(), length));
    StringVar result;

    trace = Trace{};
    trace.begin = reinterpret_cast<std::uintptr_t>(row.Entry);
    trace.end = reinterpret_cast<std::uintptr_t>(row.CodeEnd);
    testing::SteppedCall(OnTrap, row.Entry, source.Get(), result.Address());
    ResetX87();

    EXPECT_EQ(StringBytes(result.Get()), ExpectedUpper(bytes)) << row.Name << ", length " << length;
    return trace;
}

std::string Where(const CandidateRow& row, int length, const Trace& t) {
    std::ostringstream text;
    text << row.Name << ", length " << length << ": " << t.steps << " instructions, "
         << t.x87Changes << " changed x87/MMX state, " << t.xmmChanges
         << " changed XMM state, first at +0x" << std::hex
         << (t.firstVectorRip ? t.firstVectorRip - t.begin : 0);
    return text.str();
}

TEST_F(RukSimd, NoVectorInstructionRunsBelowTheThreshold) {
    for (const SimdRow& r : rows_) {
        for (int length = 0; length < r.Of->VectorFrom; ++length) {
            const Trace t = Stepped(*r.Row, length);
            EXPECT_GT(t.steps, 0) << Where(*r.Row, length, t);
            EXPECT_EQ(t.x87Changes + t.xmmChanges, 0) << Where(*r.Row, length, t);
        }
    }
}

// From the threshold on, MMX_1, SSE_2 and MMX_3 work on MMX registers and leave the XMM
// registers alone; SSE2_1 and SSE2_2 never touch an MMX register.
TEST_F(RukSimd, TheVectorPathUsesOnlyItsOwnRegisterFile) {
    for (const SimdRow& r : rows_) {
        for (int length : {r.Of->VectorFrom, r.Of->VectorFrom + 1, r.Of->VectorFrom + 40}) {
            const Trace t = Stepped(*r.Row, length);
            if (UsesMmxRegisters(*r.Of)) {
                EXPECT_GT(t.x87Changes, 0) << Where(*r.Row, length, t);
                EXPECT_EQ(t.xmmChanges, 0) << Where(*r.Row, length, t);
            } else {
                EXPECT_GT(t.xmmChanges, 0) << Where(*r.Row, length, t);
                EXPECT_EQ(t.x87Changes, 0) << Where(*r.Row, length, t);
            }
        }
    }
}

}  // namespace
}  // namespace casewright
