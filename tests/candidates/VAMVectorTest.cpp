// The VAM MMX and SSE-family candidates: the lane bytes in every lane of a block, an empty MMX
// state after the block tier, and no vector instruction below each algorithm's threshold, the
// last proven by single-stepping the candidate's own code.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <ucontext.h>

#include "candidates/CandidateTable.h"
#include "candidates/UpperCaseVAMUnit.h"
#include "platform/FaultGuard.h"
#include "strings/CountedString.h"
#include "support/CandidateChecks.h"
#include "support/GuardPageMemoryManager.h"

// Assembly helpers, so that the compiler neither moves nor folds what they do.
extern "C" {
// Calls fn(source, result) with the trap flag set, so every instruction raises SIGTRAP.
void VamTracedCall(casewright::UpperCaseFunction fn, casewright::CountedString source,
                   casewright::CountedString* result);
// Loads mm0..mm7 from state[0..7], calls fn(source, result), stores mm0..mm7 back into
// state[0..7] and the x87 tag word into state[8], then empties the MMX state.
void VamCallWithMmxSentinel(casewright::UpperCaseFunction fn, casewright::CountedString source,
                            casewright::CountedString* result, std::uint64_t* state);
// a + b computed on the x87 stack (fld, fadd, fstp).
double VamX87Add(double a, double b);
// The x87 tag word as fnstenv reports it (0xFFFF: every register empty).
std::uint32_t VamX87TagWord();
}

asm(R"(
    .intel_syntax noprefix
    .text
    .globl VamTracedCall
    .type VamTracedCall, @function
VamTracedCall:
    .cfi_startproc
    sub     rsp, 8
    .cfi_adjust_cfa_offset 8
    mov     rax, rdi
    mov     rdi, rsi
    mov     rsi, rdx
    pushfq
    or      qword ptr [rsp], 0x100
    popfq
    call    rax
    pushfq
    and     qword ptr [rsp], -0x101
    popfq
    add     rsp, 8
    .cfi_adjust_cfa_offset -8
    ret
    .cfi_endproc
    .size VamTracedCall, . - VamTracedCall

    .globl VamCallWithMmxSentinel
    .type VamCallWithMmxSentinel, @function
VamCallWithMmxSentinel:
    .cfi_startproc
    push    rbx
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset rbx, 0
    sub     rsp, 32
    .cfi_adjust_cfa_offset 32
    mov     rbx, rcx
    mov     rax, rdi
    mov     rdi, rsi
    mov     rsi, rdx
    movq    mm0, [rbx]
    movq    mm1, [rbx + 8]
    movq    mm2, [rbx + 16]
    movq    mm3, [rbx + 24]
    movq    mm4, [rbx + 32]
    movq    mm5, [rbx + 40]
    movq    mm6, [rbx + 48]
    movq    mm7, [rbx + 56]
    call    rax
    movq    [rbx], mm0
    movq    [rbx + 8], mm1
    movq    [rbx + 16], mm2
    movq    [rbx + 24], mm3
    movq    [rbx + 32], mm4
    movq    [rbx + 40], mm5
    movq    [rbx + 48], mm6
    movq    [rbx + 56], mm7
    fnstenv [rsp]
    fldenv  [rsp]
    movzx   eax, word ptr [rsp + 8]
    mov     [rbx + 64], rax
    emms
    add     rsp, 32
    .cfi_adjust_cfa_offset -32
    pop     rbx
    .cfi_adjust_cfa_offset -8
    .cfi_restore rbx
    ret
    .cfi_endproc
    .size VamCallWithMmxSentinel, . - VamCallWithMmxSentinel

    .globl VamX87Add
    .type VamX87Add, @function
VamX87Add:
    .cfi_startproc
    movsd   [rsp - 8], xmm0
    movsd   [rsp - 16], xmm1
    fld     qword ptr [rsp - 8]
    fadd    qword ptr [rsp - 16]
    fstp    qword ptr [rsp - 8]
    movsd   xmm0, [rsp - 8]
    ret
    .cfi_endproc
    .size VamX87Add, . - VamX87Add

    .globl VamX87TagWord
    .type VamX87TagWord, @function
VamX87TagWord:
    .cfi_startproc
    fnstenv [rsp - 32]
    fldenv  [rsp - 32]
    movzx   eax, word ptr [rsp - 24]
    ret
    .cfi_endproc
    .size VamX87TagWord, . - VamX87TagWord
    .att_syntax prefix
)");

namespace casewright {
namespace {

// What each vector algorithm promises about its instructions: the length from which its vector
// path runs, whether that path uses MMX registers (and so ends with emms), and one instruction
// kind its block tier must execute.
struct VectorAlgorithm {
    const char* Stem;
    int Threshold;
    bool UsesMmx;
    const char* Executes;
};

constexpr VectorAlgorithm kAlgorithms[] = {
    {"UpperCase_VAM_MMX_54", 16, true, "punpckldq"},  // 4-byte constants widened at load
    {"UpperCase_VAM_MMX_56", 8, true, "movq"},
    {"UpperCase_VAM_MMX_59", 8, true, "movq"},
    {"UpperCase_VAM_MMX_62", 16, true, "movq"},
    {"UpperCase_VAM_SSE_3", 16, true, "pshufw"},
    {"UpperCase_VAM_SSE_4", 8, true, "pshufw"},
    {"UpperCase_VAM_SSE2_6", 32, false, "movdqa load"},
    {"UpperCase_VAM_SSE2_7", 16, false, "movdqu load"},
    {"UpperCase_VAM_SSE3_1", 16, false, "lddqu"},
    {"UpperCase_VAM_SSE3_5", 16, false, "lddqu"},
};

bool IsVectorRow(const CandidateRow& row) {
    const std::string name = row.Name;
    return name.rfind("UpperCase_VAM_MMX_", 0) == 0 || name.rfind("UpperCase_VAM_SSE", 0) == 0;
}

const VectorAlgorithm* AlgorithmOf(const CandidateRow& row) {
    const std::string name = row.Name;
    const std::string stem = name.substr(0, name.size() - 2);
    for (const VectorAlgorithm& algorithm : kAlgorithms)
        if (stem == algorithm.Stem) return &algorithm;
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

// One executed instruction of a candidate, classified by its encoding: legacy SSE and MMX
// instructions are 0F-escaped with opcodes outside the general-purpose ones; those without a
// 66, F2 or F3 prefix in the MMX opcode ranges work on MMX registers.
struct Instruction {
    std::size_t Offset = 0;
    bool Vector = false;
    bool Mmx = false;
    std::string Kind;  // for the few kinds the table above names
    std::string Hex;
};

Instruction Decode(const unsigned char* code, std::size_t offset) {
    Instruction instruction;
    instruction.Offset = offset;
    const unsigned char* p = code + offset;
    std::size_t k = 0;
    unsigned char prefix = 0;
    while (p[k] == 0x66 || p[k] == 0xF2 || p[k] == 0xF3) prefix = p[k++];
    if ((p[k] & 0xF0) == 0x40) ++k;  // REX
    char hex[64];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X %02X", p[0], p[1], p[2], p[3], p[4]);
    instruction.Hex = hex;
    if (p[k] != 0x0F) return instruction;
    const unsigned op = p[k + 1];
    const bool memoryOperand = (p[k + 2] & 0xC0) != 0xC0;
    instruction.Vector = op == 0x38 || op == 0x3A || (op >= 0x10 && op <= 0x17) ||
                         (op >= 0x28 && op <= 0x2F) || (op >= 0x50 && op <= 0x7F) ||
                         (op >= 0xC2 && op <= 0xC6 && op != 0xC3) || op >= 0xD0;
    instruction.Mmx =
        instruction.Vector && prefix == 0 && ((op >= 0x60 && op <= 0x7F) || op >= 0xD0);
    if (op == 0x77 && prefix == 0) instruction.Kind = "emms";
    if (op == 0x62 && prefix == 0) instruction.Kind = "punpckldq";
    if (op == 0x70 && prefix == 0) instruction.Kind = "pshufw";
    if (op == 0x6F && prefix == 0) instruction.Kind = "movq";
    if (op == 0x6F && prefix == 0x66 && memoryOperand) instruction.Kind = "movdqa load";
    if (op == 0x6F && prefix == 0xF3 && memoryOperand) instruction.Kind = "movdqu load";
    if (op == 0xF0 && prefix == 0xF2) instruction.Kind = "lddqu";
    return instruction;
}

// Offsets of the candidate's own instructions in the order they ran, recorded by the SIGTRAP
// handler while VamTracedCall single-steps the call (SetStringLength included, which is outside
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

// Runs the candidate single-stepped on `length` bytes, both strings against guard pages, and
// returns its executed instructions.
std::vector<Instruction> TraceCandidate(const CandidateRow& row, int length) {
    const std::string bytes = testing::TestBytes(length, 41);
    testing::GuardPageMemoryManager guard;
    StringVar source(StringFromBytes(bytes.data(), length));
    StringVar result;
    trace.Start = reinterpret_cast<std::uintptr_t>(row.Entry);
    trace.End = reinterpret_cast<std::uintptr_t>(row.CodeEnd);
    trace.Count = 0;
    trace.Overflow = false;
    struct sigaction action {}, previous{};
    action.sa_sigaction = &OnTrap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTRAP, &action, &previous);
    const std::string fault =
        Faults([&, source = source.Get(), result = result.Address()] {
            VamTracedCall(row.Entry, source, result);
        });
    sigaction(SIGTRAP, &previous, nullptr);
    EXPECT_EQ(fault, "") << row.Name << ", length " << length << " (single-stepped run)";
    EXPECT_FALSE(trace.Overflow) << row.Name << ", length " << length;
    std::string expected = bytes;
    for (char& c : expected) c = static_cast<char>(Upper(c));
    const std::string actual = StringBytes(result.Get());
    EXPECT_EQ(actual, expected) << row.Name << ", length " << length
                                << " (single-stepped run)\n  source   " << Bytes(bytes, length)
                                << "\n  expected " << Bytes(expected, length) << "\n  actual   "
                                << Bytes(actual, length);
    std::vector<Instruction> executed;
    const auto* code = reinterpret_cast<const unsigned char*>(row.Entry);
    for (std::size_t i = 0; i < trace.Count; ++i) executed.push_back(Decode(code, trace.Offsets[i]));
    return executed;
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
        ASSERT_NE(AlgorithmOf(Row()), nullptr) << Row().Name << " is not in the algorithm table";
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
                ASSERT_EQ(Faults([entry, source = source.Get(), result = result.Address()] {
                              entry(source, result);
                          }),
                          "")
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
        ASSERT_EQ(VamX87TagWord(), 0xFFFFu) << "x87 registers in use before the call";
        const UpperCaseFunction entry = Row().Entry;
        ASSERT_EQ(Faults([entry, source = source.Get(), result = result.Address()] {
                      entry(source, result);
                  }),
                  "")
            << Row().Name << ", length " << length;
        const std::uint32_t tags = VamX87TagWord();
        const double sum = VamX87Add(1.25, 2.5);
        EXPECT_EQ(tags, 0xFFFFu) << Row().Name << ", length " << length
                                 << ": MMX state not empty after the call";
        EXPECT_EQ(sum, 3.75) << Row().Name << ", length " << length;
        if (tags != 0xFFFFu) asm volatile("emms");
    }
}

// Single-stepped runs: from 0 up to one byte below the threshold no vector instruction of the
// candidate runs; at the threshold its block tier runs, with the instruction kind the algorithm
// is defined by, and with emms as the last vector instruction exactly when it uses MMX
// registers (the XMM algorithms touch none).
TEST_P(VamVector, NoVectorInstructionBelowTheThreshold) {
    const VectorAlgorithm& algorithm = Algorithm();
    for (int length = 0; length < algorithm.Threshold; ++length) {
        for (const Instruction& instruction : TraceCandidate(Row(), length)) {
            EXPECT_FALSE(instruction.Vector)
                << Row().Name << ", length " << length << ": vector instruction at code offset "
                << instruction.Offset << " (" << instruction.Hex << ")";
        }
    }
    for (int length : {algorithm.Threshold, algorithm.Threshold + 16 + 7}) {
        const std::vector<Instruction> executed = TraceCandidate(Row(), length);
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
        VamCallWithMmxSentinel(&UpperCase, nullptr, result.Address(), reference);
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
                      VamCallWithMmxSentinel(entry, source, result, state);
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
    for (const VectorAlgorithm& algorithm : kAlgorithms) {
        int copies = 0;
        for (int row : VectorRows())
            if (AlgorithmOf(CandidateTable()[row]) == &algorithm) ++copies;
        EXPECT_EQ(copies, 4) << algorithm.Stem;
    }
    EXPECT_EQ(VectorRows().size(), 4 * std::size(kAlgorithms));
}

}  // namespace
}  // namespace casewright
