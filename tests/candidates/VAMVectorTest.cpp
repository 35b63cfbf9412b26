// The VAM MMX and SSE-family candidates: the lane bytes in every lane of a block, an empty MMX
// state after the block tier, no vector instruction below each algorithm's threshold, the blocks
// per loop pass, where the vector constants come from and which byte table the last bytes go
// through; the instruction-level checks single-step the candidate's own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <ucontext.h>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "platform/FaultGuard.h"
#include "strings/CountedString.h"
#include "support/CandidateCalls.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"
#include "support/VectorStateProbes.h"

namespace casewright {
namespace {

// What each vector algorithm promises about its instructions beyond the facts of the candidate
// table (where its vector path starts, whether that path uses MMX registers and so ends with
// emms, and its frame: tiered, two-tier with a byte loop, or a head block then aligned blocks):
// one instruction kind its block tier must execute, its block size, the places in its code that
// convert a block (two for two blocks per loop pass, and for SSE2_6's head block and aligned
// loop), whether a loop pass of two blocks tests after the first one, how its constants are
// stored and loaded, and the byte table of its last bytes.
enum class Frame { Unknown, Tiered, TwoTier, HeadThenAligned };

struct VectorDetails {
    const char* Stem;
    const char* Executes;
    int Block;
    int BlockSites;
    bool TestBetweenBlocks;
    int ConstantWidth;
    const char* ConstantLoad;
    bool WidenedAtLoad;
    bool StaticTable;
    bool HighBitMask;  // word tier masks with (NOT x) AND 0x80808080 instead of NOT x
};

// Columns: stem, executed kind, block bytes, block sites, test between the two blocks of a pass,
// constant width, constant load, widened at load, byte table StaticUpCaseTable, word-tier mask
// (NOT x) AND 0x80808080.
constexpr VectorDetails kDetails[] = {
    // clang-format off
    {"UpperCase_VAM_MMX_54", "punpckldq",   8,  1, true,  4,  "movd load",   true,  false, true},
    {"UpperCase_VAM_MMX_56", "movq",        8,  2, true,  8,  "movq",        false, false, true},
    {"UpperCase_VAM_MMX_59", "movq",        8,  2, true,  8,  "movq",        false, true,  false},
    {"UpperCase_VAM_MMX_62", "movq",        8,  2, false, 8,  "movq",        false, false, false},
    {"UpperCase_VAM_SSE_3",  "pshufw",      8,  1, true,  8,  "movq",        false, false, false},
    {"UpperCase_VAM_SSE_4",  "pshufw",      8,  2, true,  8,  "movq",        false, false, false},
    {"UpperCase_VAM_SSE2_6", "movdqa load", 16, 2, true,  16, "movdqu load", false, false, false},
    {"UpperCase_VAM_SSE2_7", "movdqu load", 16, 1, true,  16, "movdqu load", false, false, false},
    {"UpperCase_VAM_SSE3_1", "lddqu",       16, 1, true,  16, "movdqu load", false, false, false},
    {"UpperCase_VAM_SSE3_5", "lddqu",       16, 1, true,  16, "movdqu load", false, false, false},
    // clang-format on
};

// The details with the table's facts of the algorithm.
struct VectorAlgorithm : VectorDetails {
    int Threshold;
    bool UsesMmx;
    Frame Shape;
};

Frame FrameOf(StoreModel model) {
    switch (model) {
        case StoreModel::VamTiered: return Frame::Tiered;
        case StoreModel::VamTwoTier: return Frame::TwoTier;
        case StoreModel::VamHeadThenAligned: return Frame::HeadThenAligned;
        default: return Frame::Unknown;
    }
}

// SSE2_6's first aligned position: 16 - (source address mod 16), from 1 to 16.
int FirstAlignedPosition(std::uintptr_t source) { return 16 - static_cast<int>(source % 16); }

// The number of blocks the vector path converts for `length` bytes at `source`.
int ExpectedBlocks(const VectorAlgorithm& algorithm, int length, std::uintptr_t source) {
    if (length < algorithm.Threshold) return 0;
    if (algorithm.Shape == Frame::HeadThenAligned) {
        const int first = FirstAlignedPosition(source);
        return 1 + (length - first) / 16;
    }
    if (algorithm.BlockSites == 2 && !algorithm.TestBetweenBlocks)
        return 2 * (length / (2 * algorithm.Block));
    return length / algorithm.Block;
}

// The first position that goes through the byte table: after the words of the tiered frame,
// after the blocks of the two-tier frame.
int FirstTablePosition(const VectorAlgorithm& algorithm, int length, std::uintptr_t source) {
    if (algorithm.Shape == Frame::Tiered) return length < 4 ? 0 : length & ~3;
    if (length < algorithm.Threshold) return 0;
    if (algorithm.Shape == Frame::TwoTier) return length & ~15;
    const int first = FirstAlignedPosition(source);
    return first + (length - first) / 16 * 16;
}

// Source alignments for a check whose outcome depends on them only in SSE2_6, whose aligned
// loop starts where the source address is a multiple of 16: all of `wanted` there, two elsewhere.
std::vector<int> SourceAlignments(const VectorAlgorithm& algorithm, std::vector<int> wanted) {
    if (algorithm.Shape == Frame::HeadThenAligned) return wanted;
    return {0, 7};
}

const unsigned char* ConstantsOf(int row) {
    return static_cast<const unsigned char*>(CandidateTable()[row].Constants);
}

bool IsVectorRow(const CandidateRow& row) {
    return row.Facts.In == Module::VAM && HasVectorPath(row.Facts);
}

// The row's algorithm: its details from the table above and its facts from the candidate table.
const VectorAlgorithm* AlgorithmOf(const CandidateRow& row) {
    static const std::vector<VectorAlgorithm> algorithms = [] {
        std::vector<VectorAlgorithm> composed;
        for (const VectorDetails& details : kDetails) {
            for (const CandidateRow& r : CandidateTable()) {
                if (details.Stem != std::string(r.Algorithm)) continue;
                composed.push_back({details, r.Facts.VectorFrom, UsesMmxRegisters(r.Facts),
                                    FrameOf(r.Facts.Stores)});
                break;
            }
        }
        return composed;
    }();
    for (const VectorAlgorithm& algorithm : algorithms)
        if (algorithm.Stem == std::string(row.Algorithm)) return &algorithm;
    return nullptr;
}

std::vector<int> VectorRows() {
    std::vector<int> rows;
    for (int i = 0; i < CandidateCount; ++i)
        if (IsVectorRow(CandidateTable()[i])) rows.push_back(i);
    return rows;
}

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

std::string Bytes(const std::string& text, int length) {
    return testing::HexBytes(text.substr(0, static_cast<std::size_t>(length)));
}

// Runs call() under the fault guard, so a candidate that faults fails its test instead of
// ending the program; "" or the fault's message.
template <class F>
std::string Faults(F&& call) {
    try {
        Guarded(call);
    } catch (const ProcessorFault& fault) {
        return fault.what();
    }
    return "";
}

// The candidate's call entry(source, result) under the fault guard; "" or the fault's message.
std::string Faults(UpperCaseFunction entry, CountedString source, CountedString* result) {
    return Faults([=] { entry(source, result); });
}

// One executed instruction of a candidate, classified by its encoding: legacy SSE and MMX
// instructions are 0F-escaped with opcodes outside the general-purpose ones; those without a
// 66, F2 or F3 prefix in the MMX opcode ranges work on MMX registers. For a vector instruction
// the ModRM fields, the address a RIP-relative operand reaches and the width of the loads named
// below are kept as well.
struct Instruction {
    std::size_t Offset = 0;
    bool Vector = false;
    bool Mmx = false;
    std::string Kind;  // for the few kinds the tests name
    std::string Hex;
    int Reg = -1;
    int Rm = -1;
    bool RegisterForm = false;
    std::uintptr_t RipTarget = 0;  // 0: no RIP-relative operand
    int Width = 0;                 // bytes read by a load of a named kind
    std::int64_t AndImmediate = -1;  // the immediate of `and r32, imm32`, else -1
};

Instruction Decode(const unsigned char* code, std::size_t offset) {
    Instruction instruction;
    instruction.Offset = offset;
    const unsigned char* p = code + offset;
    std::size_t k = 0;
    unsigned char prefix = 0;
    while (p[k] == 0x66 || p[k] == 0xF2 || p[k] == 0xF3) prefix = p[k++];
    unsigned char rex = 0;
    if ((p[k] & 0xF0) == 0x40) rex = p[k++];
    char hex[64];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X %02X", p[0], p[1], p[2], p[3], p[4]);
    instruction.Hex = hex;
    if (p[k] == 0x81 && (p[k + 1] & 0xF8) == 0xE0) {
        std::uint32_t immediate;
        std::memcpy(&immediate, p + k + 2, 4);
        instruction.AndImmediate = immediate;
    }
    if (p[k] != 0x0F) return instruction;
    const unsigned op = p[k + 1];
    instruction.Vector = op == 0x38 || op == 0x3A || (op >= 0x10 && op <= 0x17) ||
                         (op >= 0x28 && op <= 0x2F) || (op >= 0x50 && op <= 0x7F) ||
                         (op >= 0xC2 && op <= 0xC6 && op != 0xC3) || op >= 0xD0;
    instruction.Mmx =
        instruction.Vector && prefix == 0 && ((op >= 0x60 && op <= 0x7F) || op >= 0xD0);
    if (!instruction.Vector || op == 0x38 || op == 0x3A) return instruction;
    const unsigned char modrm = p[k + 2];
    const bool memoryOperand = (modrm & 0xC0) != 0xC0;
    instruction.RegisterForm = !memoryOperand;
    instruction.Reg = ((modrm >> 3) & 7) | ((rex & 4) << 1);
    instruction.Rm = (modrm & 7) | ((rex & 1) << 3);
    if ((modrm & 0xC7) == 0x05) {
        const bool immediate = (op >= 0x70 && op <= 0x73) || (op >= 0xC2 && op <= 0xC6);
        std::int32_t displacement;
        std::memcpy(&displacement, p + k + 3, 4);
        instruction.RipTarget = reinterpret_cast<std::uintptr_t>(p + k + 7 + (immediate ? 1 : 0)) +
                                static_cast<std::intptr_t>(displacement);
    }
    if (op == 0x77 && prefix == 0) instruction.Kind = "emms";
    if (op == 0x62 && prefix == 0) instruction.Kind = "punpckldq";
    if (op == 0x70 && prefix == 0) instruction.Kind = "pshufw";
    if (op == 0xF8 && (prefix == 0 || prefix == 0x66)) instruction.Kind = "psubb";
    if (op == 0x6E && prefix == 0 && memoryOperand) {
        instruction.Kind = "movd load";
        instruction.Width = 4;
    }
    if (op == 0x6F && prefix == 0) {
        instruction.Kind = "movq";
        if (memoryOperand) instruction.Width = 8;
    }
    if (op == 0x6F && prefix == 0x66 && memoryOperand) {
        instruction.Kind = "movdqa load";
        instruction.Width = 16;
    }
    if (op == 0x6F && prefix == 0xF3 && memoryOperand) {
        instruction.Kind = "movdqu load";
        instruction.Width = 16;
    }
    if (op == 0xF0 && prefix == 0xF2) {
        instruction.Kind = "lddqu";
        instruction.Width = 16;
    }
    return instruction;
}

// Offsets of the candidate's own instructions in the order they ran, recorded by the SIGTRAP
// handler while SteppedCall single-steps the call (SetStringLength included, which is outside
// the range and not recorded).
struct Trace {
    std::uintptr_t Start = 0;
    std::uintptr_t End = 0;
    std::size_t Count = 0;
    bool Overflow = false;
    std::uint32_t Offsets[1 << 16];
};
Trace trace;

void OnTrap(int, siginfo_t*, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    const auto rip = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    if (rip < trace.Start || rip >= trace.End) return;
    if (trace.Count == sizeof trace.Offsets / sizeof trace.Offsets[0]) {
        trace.Overflow = true;
        return;
    }
    trace.Offsets[trace.Count++] = static_cast<std::uint32_t>(rip - trace.Start);
}

// A single-stepped run: the candidate's executed instructions and its source's characters.
struct Traced {
    std::vector<Instruction> Executed;
    std::uintptr_t Source = 0;
};

// Runs the candidate single-stepped on `length` bytes, both strings against guard pages (their
// characters at `alignment` mod 16, or flush with the guard page for -1), and returns its
// executed instructions.
Traced TraceCandidate(const CandidateRow& row, int length, int alignment = -1) {
    const std::string bytes = testing::TestBytes(length, 41);
    testing::GuardPageMemoryManager guard;
    guard.SetCharacterAlignment(alignment);
    StringVar source(StringFromBytes(bytes.data(), length));
    StringVar result;
    trace.Start = reinterpret_cast<std::uintptr_t>(row.Entry);
    trace.End = reinterpret_cast<std::uintptr_t>(row.CodeEnd);
    trace.Count = 0;
    trace.Overflow = false;
    // SteppedCall puts the former SIGTRAP handler back when the call returns; a fault jumps past
    // that, so the handler is saved here too and put back after the guarded call either way.
    struct sigaction previous {};
    sigaction(SIGTRAP, nullptr, &previous);
    const std::string fault = Faults([&, source = source.Get(), result = result.Address()] {
        testing::SteppedCall(&OnTrap, row.Entry, source, result);
    });
    sigaction(SIGTRAP, &previous, nullptr);
    EXPECT_EQ(fault, "") << row.Name << ", length " << length << ", alignment " << alignment
                         << " (single-stepped run)";
    EXPECT_FALSE(trace.Overflow) << row.Name << ", length " << length;
    std::string expected = bytes;
    for (char& c : expected) c = static_cast<char>(Upper(c));
    const std::string actual = StringBytes(result.Get());
    EXPECT_EQ(actual, expected) << row.Name << ", length " << length << ", alignment "
                                << alignment << " (single-stepped run)\n  source   "
                                << Bytes(bytes, length) << "\n  expected "
                                << Bytes(expected, length) << "\n  actual   "
                                << Bytes(actual, length);
    Traced traced;
    traced.Source = reinterpret_cast<std::uintptr_t>(source.Get());
    const auto* code = reinterpret_cast<const unsigned char*>(row.Entry);
    for (std::size_t i = 0; i < trace.Count; ++i)
        traced.Executed.push_back(Decode(code, trace.Offsets[i]));
    return traced;
}

class VamVector : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { InitializeUpperCaseVAMUnit(); }
    const CandidateRow& Row() const { return CandidateTable()[GetParam()]; }
    const VectorAlgorithm& Algorithm() const {
        const VectorAlgorithm* algorithm = AlgorithmOf(Row());
        if (algorithm == nullptr) throw std::logic_error(std::string(Row().Name) + ": unknown");
        return *algorithm;
    }
    void SetUp() override {
        ASSERT_NE(Row().Entry, nullptr) << Row().Name << " has no entry";
        ASSERT_NE(AlgorithmOf(Row()), nullptr)
            << Row().Name << " has no row in this test's table of vector details (kDetails)";
        ASSERT_NE(AlgorithmOf(Row())->Shape, Frame::Unknown)
            << Row().Name << ": its store model (.Stores in the candidate list) is no VAM vector frame";
    }
};

TEST_P(VamVector, MatchesTheReferenceAtEveryLengthAndAlignment) {
    EXPECT_EQ(testing::CheckCandidate(Row(), testing::StandardLengths(), 5u), "");
}

// 0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0xFA, 0xFB, 0xFF rotated through a 64-byte string, so
// that over the nine rotations each of them sits in every lane of every block; 64 bytes are
// converted by the blocks alone (the head and aligned blocks of SSE2_6 too, at alignment 0).
TEST_P(VamVector, LaneBytesInEveryLanePosition) {
    static const unsigned char lanes[] = {0x60, 0x61, 0x7A, 0x7B, 0x7F, 0x80, 0xFA, 0xFB, 0xFF};
    constexpr int kLanes = sizeof lanes;
    for (int length : {64, Algorithm().Threshold}) {
        for (int rotation = 0; rotation < kLanes; ++rotation) {
            std::string bytes(static_cast<std::size_t>(length), '\0');
            for (int p = 0; p < length; ++p)
                bytes[p] = static_cast<char>(lanes[(p + rotation) % kLanes]);
            std::string expected = bytes;
            for (char& c : expected) c = static_cast<char>(Upper(c));
            for (int alignment = 0; alignment < 16; ++alignment) {
                testing::GuardPageMemoryManager guard;
                guard.SetCharacterAlignment(alignment);
                StringVar source(StringFromBytes(bytes.data(), length));
                StringVar result;
                const UpperCaseFunction entry = Row().Entry;
                ASSERT_EQ(Faults(entry, source.Get(), result.Address()), "")
                    << Row().Name << ", length " << length << ", alignment " << alignment;
                const std::string actual = StringBytes(result.Get());
                ASSERT_EQ(actual, expected)
                    << Row().Name << ", length " << length << ", alignment " << alignment
                    << ", rotation " << rotation << "\n  source   " << Bytes(bytes, length)
                    << "\n  expected " << Bytes(expected, length) << "\n  actual   "
                    << Bytes(actual, length);
            }
        }
    }
}

// After the block tier the MMX state is empty (emms ran), so x87 arithmetic works: with MMX
// registers left in use, the load of fld overflows the register stack and the sum is NaN. The
// XMM algorithms, which touch no MMX register, must leave the state empty just the same.
TEST_P(VamVector, X87ArithmeticWorksAfterTheBlockTier) {
    for (int length : {Algorithm().Threshold, Algorithm().Threshold + 7, 64, 1000}) {
        const std::string bytes = testing::TestBytes(length, 3);
        testing::GuardPageMemoryManager guard;
        StringVar source(StringFromBytes(bytes.data(), length));
        StringVar result;
        ASSERT_EQ(X87TagWord(), 0xFFFFu) << "x87 registers in use before the call";
        const UpperCaseFunction entry = Row().Entry;
        ASSERT_EQ(Faults(entry, source.Get(), result.Address()), "")
            << Row().Name << ", length " << length;
        const std::uint32_t tags = X87TagWord();
        const double sum = X87Add(1.25, 2.5);
        EXPECT_EQ(tags, 0xFFFFu) << Row().Name << ", length " << length
                                 << ": MMX state not empty after the call";
        EXPECT_EQ(sum, 3.75) << Row().Name << ", length " << length;
        if (tags != 0xFFFFu) ResetX87();
    }
}

// Single-stepped runs: from 0 up to one byte below the threshold no vector instruction of the
// candidate runs; at the threshold its block tier runs, with the instruction kind the algorithm
// is defined by, and with emms as the last vector instruction exactly when it uses MMX
// registers (the XMM algorithms touch none).
TEST_P(VamVector, NoVectorInstructionBelowTheThreshold) {
    const VectorAlgorithm& algorithm = Algorithm();
    for (int length = 0; length < algorithm.Threshold; ++length) {
        for (const Instruction& instruction : TraceCandidate(Row(), length).Executed) {
            EXPECT_FALSE(instruction.Vector)
                << Row().Name << ", length " << length << ": vector instruction at code offset "
                << instruction.Offset << " (" << instruction.Hex << ")";
        }
    }
    for (int length : {algorithm.Threshold, algorithm.Threshold + 16 + 7}) {
        const std::vector<Instruction> executed = TraceCandidate(Row(), length).Executed;
        bool found = false;
        int vectors = 0, emms = 0;
        const Instruction* lastVector = nullptr;
        for (const Instruction& instruction : executed) {
            if (!instruction.Vector) continue;
            ++vectors;
            lastVector = &instruction;
            if (instruction.Kind == algorithm.Executes) found = true;
            if (instruction.Kind == "emms") ++emms;
            if (!algorithm.UsesMmx) {
                EXPECT_FALSE(instruction.Mmx) << Row().Name << ", length " << length
                                              << ": MMX instruction at code offset "
                                              << instruction.Offset << " (" << instruction.Hex
                                              << ")";
            }
        }
        EXPECT_GT(vectors, 0) << Row().Name << ", length " << length << ": no vector instruction";
        EXPECT_TRUE(found) << Row().Name << ", length " << length << ": no " << algorithm.Executes;
        if (algorithm.UsesMmx) {
            EXPECT_EQ(emms, 1) << Row().Name << ", length " << length;
            ASSERT_NE(lastVector, nullptr);
            EXPECT_EQ(lastVector->Kind, "emms") << Row().Name << ", length " << length
                                                << ": MMX instruction after emms at offset "
                                                << lastVector->Offset;
        } else {
            EXPECT_EQ(emms, 0) << Row().Name << ", length " << length;
        }
    }
}

// The loop shape, counted in single-stepped runs: how many blocks the vector path converts and
// from how many places in its code. One block per pass converts from one place; two per pass
// from two, and with a test after the first block an odd number of blocks is converted where
// one fits (MMX_56, MMX_59, SSE_4), without it only whole pairs (MMX_62). SSE2_6 converts its
// head block and then the aligned blocks that fit from 16 - (source mod 16) on.
TEST_P(VamVector, BlocksPerLoopPassAndTheLoopTest) {
    const VectorAlgorithm& algorithm = Algorithm();
    const int t = algorithm.Threshold;
    for (int alignment : SourceAlignments(algorithm, {0, 1, 8, 15})) {
        for (int length : {t, t + 8, t + 16, t + 31}) {
            const Traced traced = TraceCandidate(Row(), length, alignment);
            int blocks = 0;
            std::set<std::size_t> sites;
            for (const Instruction& instruction : traced.Executed) {
                if (instruction.Kind != "psubb") continue;
                ++blocks;
                sites.insert(instruction.Offset);
            }
            const int expected = ExpectedBlocks(algorithm, length, traced.Source);
            EXPECT_EQ(blocks, expected) << Row().Name << ", length " << length << ", alignment "
                                        << alignment << ": blocks converted";
            EXPECT_EQ(static_cast<int>(sites.size()), std::min(expected, algorithm.BlockSites))
                << Row().Name << ", length " << length << ", alignment " << alignment
                << ": places in the code that convert a block";
        }
    }
}

// The word tier, counted in single-stepped runs by its executed ANDs: two with 0x7F7F7F7F per
// word, and the NOT-x mask (NOT x) AND 0x80808080 of MMX_54 and MMX_56 one more with 0x80808080,
// where the others use the plain NOT x. One word at 4 to 7 bytes (below every tiered threshold)
// and 4 bytes past the threshold, three after MMX_62's or an XMM algorithm's blocks. The two-tier
// frame has no word tier: whatever its blocks leave goes to the byte loop.
TEST_P(VamVector, WordTierWordsAndMask) {
    const VectorAlgorithm& algorithm = Algorithm();
    const int t = algorithm.Threshold;
    std::vector<std::pair<int, int>> cases;  // length, words
    if (algorithm.Shape == Frame::Tiered) {
        cases = {{4, 1}, {7, 1}, {t + 4, 1}};
        if (algorithm.Block == 16 || !algorithm.TestBetweenBlocks) cases.push_back({t + 12, 3});
    } else {
        cases = {{7, 0}, {t - 1, 0}, {t + 12, 0}, {t + 15, 0}};
    }
    for (const auto& [length, words] : cases) {
        int lowMasks = 0, highMasks = 0;
        for (const Instruction& instruction : TraceCandidate(Row(), length).Executed) {
            if (instruction.AndImmediate == 0x7F7F7F7F) ++lowMasks;
            if (instruction.AndImmediate == 0x80808080) ++highMasks;
        }
        EXPECT_EQ(lowMasks, 2 * words) << Row().Name << ", length " << length
                                       << ": ANDs with 0x7F7F7F7F for " << words << " word(s)";
        EXPECT_EQ(highMasks, algorithm.HighBitMask ? words : 0)
            << Row().Name << ", length " << length << ": ANDs with 0x80808080 for " << words
            << " word(s)";
    }
}

// The three constants ADD, CASEBIT and THRESHOLD are loaded once per call, in that order, before
// the first block, from the copy's own constant block, where each fills its load's width with
// its byte value: MMX_54's are 4 bytes wide, loaded with a 32-bit move and widened by the
// low-doubleword interleave of the register with itself; the other MMX ones are 8 bytes wide at
// multiples of 4; the XMM ones are 16 bytes wide, start 4 bytes past a 16-byte boundary and are
// read with the unaligned load.
TEST_P(VamVector, ConstantsOnceFromTheCopysOwnBlock) {
    const VectorAlgorithm& algorithm = Algorithm();
    const auto block = reinterpret_cast<std::uintptr_t>(ConstantsOf(GetParam()));
    ASSERT_NE(block, 0u) << Row().Name << " has no constant block";
    static const unsigned char values[] = {0x05, 0x20, 0x65};
    static const char* const names[] = {"ADD", "CASEBIT", "THRESHOLD"};
    for (int length : {algorithm.Threshold, algorithm.Threshold + 40}) {
        const std::vector<Instruction> executed = TraceCandidate(Row(), length).Executed;
        std::vector<std::size_t> loads;
        std::size_t firstBlock = executed.size();
        for (std::size_t i = 0; i < executed.size(); ++i) {
            if (executed[i].RipTarget != 0) loads.push_back(i);
            if (executed[i].Kind == "psubb" && firstBlock == executed.size()) firstBlock = i;
        }
        ASSERT_EQ(loads.size(), 3u) << Row().Name << ", length " << length
                                    << ": RIP-relative vector loads executed";
        const std::uintptr_t first = executed[loads[0]].RipTarget;
        for (int c = 0; c < 3; ++c) {
            const Instruction& load = executed[loads[c]];
            const std::string what = std::string(Row().Name) + ", length " +
                                     std::to_string(length) + ", " + names[c] + " at code offset " +
                                     std::to_string(load.Offset) + " (" + load.Hex + ")";
            EXPECT_LT(loads[c], firstBlock) << what << ": loaded after the first block";
            EXPECT_EQ(load.Kind, algorithm.ConstantLoad) << what;
            ASSERT_EQ(load.Width, algorithm.ConstantWidth) << what;
            EXPECT_EQ(load.RipTarget, first + static_cast<std::uintptr_t>(c * load.Width))
                << what << ": not the next constant of the block";
            ASSERT_GE(load.RipTarget, block) << what << ": outside the copy's constant block";
            ASSERT_LE(load.RipTarget + load.Width, block + 64)
                << what << ": outside the copy's constant block";
            if (load.Width == 16)
                EXPECT_EQ(load.RipTarget % 16, 4u) << what << ": address mod 16";
            else
                EXPECT_EQ(load.RipTarget % 4, 0u) << what << ": address mod 4";
            const auto* bytes = reinterpret_cast<const unsigned char*>(load.RipTarget);
            for (int b = 0; b < load.Width; ++b)
                EXPECT_EQ(bytes[b], values[c]) << what << ", byte " << b;
            if (algorithm.WidenedAtLoad) {
                ASSERT_LT(loads[c] + 1, executed.size());
                const Instruction& widen = executed[loads[c] + 1];
                EXPECT_TRUE(widen.Kind == "punpckldq" && widen.RegisterForm &&
                            widen.Reg == load.Reg && widen.Rm == load.Reg)
                    << what << ": not widened by the interleave of its register with itself, next "
                    << widen.Hex;
            }
        }
    }
}

// The last bytes go through the byte table of the algorithm: RefUpCaseTable as the module
// variable points at it, or for MMX_59 StaticUpCaseTable. With both tables replaced by marked
// ones (b XOR 0x5A through RefUpCaseTable, b XOR 0xA5 in StaticUpCaseTable, neither ever the
// upper-case form), the bytes from the first table position on carry the mark of the right
// table and those before it the vector or word conversion.
class MarkedTables {
public:
    MarkedTables() : built_(RefUpCaseTable) {
        std::memcpy(static_, StaticUpCaseTable, sizeof static_);
        for (int b = 0; b < 256; ++b) {
            ref_[b] = static_cast<std::uint8_t>(b ^ 0x5A);
            StaticUpCaseTable[b] = static_cast<std::uint8_t>(b ^ 0xA5);
        }
        RefUpCaseTable = ref_;
    }
    ~MarkedTables() {
        RefUpCaseTable = built_;
        std::memcpy(StaticUpCaseTable, static_, sizeof static_);
    }
    MarkedTables(const MarkedTables&) = delete;
    MarkedTables& operator=(const MarkedTables&) = delete;

private:
    std::uint8_t* built_;
    std::uint8_t ref_[256];
    std::uint8_t static_[256];
};

TEST_P(VamVector, LastBytesGoThroughTheAlgorithmsTable) {
    const VectorAlgorithm& algorithm = Algorithm();
    const unsigned char mark = algorithm.StaticTable ? 0xA5 : 0x5A;
    const UpperCaseFunction entry = Row().Entry;
    const std::vector<int> every = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int length = 1; length <= 2 * algorithm.Threshold + 19; ++length) {
        const std::string bytes = testing::TestBytes(length, 17);
        for (int alignment : SourceAlignments(algorithm, every)) {
            testing::GuardPageMemoryManager guard;
            guard.SetCharacterAlignment(alignment);
            StringVar source(StringFromBytes(bytes.data(), length));
            StringVar result;
            std::string fault;
            {
                MarkedTables marked;
                fault = Faults(entry, source.Get(), result.Address());
            }
            ASSERT_EQ(fault, "") << Row().Name << ", length " << length << ", alignment "
                                 << alignment;
            const int from =
                FirstTablePosition(algorithm, length, reinterpret_cast<std::uintptr_t>(source.Get()));
            std::string expected = bytes;
            for (int p = 0; p < length; ++p) {
                const auto c = static_cast<unsigned char>(bytes[p]);
                expected[p] = static_cast<char>(p < from ? Upper(c) : c ^ mark);
            }
            const std::string actual = StringBytes(result.Get());
            ASSERT_EQ(actual, expected)
                << Row().Name << ", length " << length << ", alignment " << alignment
                << ", table bytes from position " << from << "\n  source   "
                << Bytes(bytes, length) << "\n  expected " << Bytes(expected, length)
                << "\n  actual   " << Bytes(actual, length);
        }
    }
}

// The same below the threshold, seen from the MMX registers: loaded with a pattern before the
// call, they and the x87 tag word are unchanged afterwards (any MMX write or emms would show).
TEST_P(VamVector, MmxStateUnchangedBelowTheThreshold) {
    std::uint64_t baseline[9];
    for (int r = 0; r < 8; ++r) baseline[r] = 0x0123456789ABCDEFull * static_cast<unsigned>(r + 1);
    std::uint64_t reference[9];
    std::memcpy(reference, baseline, sizeof reference);
    // The tag word with the pattern loaded, from a call of the reference on an empty source.
    {
        StringVar result;
        CallWithMmxSentinel(&UpperCase, nullptr, result.Address(), reference);
    }
    for (int length = 0; length < Algorithm().Threshold; ++length) {
        const std::string bytes = testing::TestBytes(length, 9);
        testing::GuardPageMemoryManager guard;
        StringVar source(StringFromBytes(bytes.data(), length));
        StringVar result;
        std::uint64_t state[9];
        std::memcpy(state, baseline, sizeof state);
        const UpperCaseFunction entry = Row().Entry;
        ASSERT_EQ(Faults([entry, source = source.Get(), result = result.Address(), &state] {
                      CallWithMmxSentinel(entry, source, result, state);
                  }),
                  "")
            << Row().Name << ", length " << length;
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(state[r], baseline[r]) << Row().Name << ", length " << length << ": mm" << r;
        EXPECT_EQ(state[8], reference[8]) << Row().Name << ", length " << length << ": tag word";
    }
}

std::string RowName(const ::testing::TestParamInfo<int>& info) {
    return CandidateTable()[info.param].Name;
}

INSTANTIATE_TEST_SUITE_P(Rows, VamVector, ::testing::ValuesIn(VectorRows()), RowName);

// Every algorithm of the table above has its four rows, so none of them is skipped unseen.
TEST(VamVectorTable, EveryAlgorithmHasItsFourCopies) {
    for (const VectorDetails& algorithm : kDetails) {
        int copies = 0;
        for (int row : VectorRows()) {
            const VectorAlgorithm* of = AlgorithmOf(CandidateTable()[row]);
            if (of != nullptr && of->Stem == algorithm.Stem) ++copies;
        }
        EXPECT_EQ(copies, CopiesPerGroup) << algorithm.Stem << ": not a VAM vector row of the candidate table";
    }
    EXPECT_EQ(VectorRows().size(), CopiesPerGroup * std::size(kDetails));
}

}  // namespace
}  // namespace casewright
