/* The processor instructions the system information reads directly: the flags register's ID bit, the x87 probe, CPUID, RDTSC and the SSE probe, XGETBV. */
#include "platform/asm.h"
    .intel_syntax noprefix

/* bool IsCpuidAvailable(void)
   1. Read the flags, flip the ID bit (bit 21), write them back.
   2. Read the flags again and restore the first value.
   3. True when the ID bit now differs from the value first read.
   Instruction set: base x86-64. */
ENTRY(IsCpuidAvailable)
    PUSHFQ_CFI
    POP_VALUE_CFI rax
    mov     rcx, rax
    xor     rax, 0x200000
    PUSH_VALUE_CFI rax
    POPFQ_CFI

    /* What the processor kept of the flip, then the original flags back. */
    PUSHFQ_CFI
    POP_VALUE_CFI rax
    PUSH_VALUE_CFI rcx
    POPFQ_CFI

    xor     eax, ecx
    shr     eax, 21
    and     eax, 1
    ret
END(IsCpuidAvailable)

/* bool IsFpuPresent(void)
   1. Set the status word variable to 0x5A5A, initialise the x87 unit without waiting.
   2. Store the status word without waiting; a non-zero word means no FPU.
   3. Store the control word; an FPU is present when (control AND 0x103F) = 0x3F.
   Instruction set: x87. */
ENTRY(IsFpuPresent)
    RESERVE_STACK_CFI 8
    mov     word ptr [rsp], 0x5A5A
    fninit
    fnstsw  word ptr [rsp]
    xor     eax, eax
    cmp     word ptr [rsp], 0
    jne     1f

    /* The status word read as zero: check the control word's reset pattern. */
    fnstcw  word ptr [rsp]
    movzx   ecx, word ptr [rsp]
    and     ecx, 0x103F
    cmp     ecx, 0x3F
    sete    al
1:  RELEASE_STACK_CFI 8
    ret
END(IsFpuPresent)

/* void ExecuteCpuid(uint32_t leaf, CpuidRegisters* out)
   1. CPUID with the leaf in EAX and sub-leaf 0 in ECX.
   2. Store EAX, EBX, ECX, EDX in that order at out.
   Instruction set: CPUID. */
ENTRY(ExecuteCpuid)
    PUSH_CFI rbx
    mov     eax, edi
    xor     ecx, ecx
    cpuid
    mov     [rsi], eax
    mov     [rsi + 4], ebx
    mov     [rsi + 8], ecx
    mov     [rsi + 12], edx
    POP_CFI rbx
    ret
END(ExecuteCpuid)

/* uint64_t ReadTimeStampCounter(void)
   1. RDTSC, without a serialising instruction before it.
   2. Join EDX:EAX into one 64-bit count.
   Instruction set: TSC. */
ENTRY(ReadTimeStampCounter)
    rdtsc
    shl     rdx, 32
    or      rax, rdx
    ret
END(ReadTimeStampCounter)

/* uint64_t ExecuteXgetbv0(void)
   1. XGETBV with ECX = 0: XCR0, the register states the operating system saves and restores.
   2. Join EDX:EAX into one 64-bit value.
   Instruction set: XSAVE (only where CPUID reports OSXSAVE). */
ENTRY(ExecuteXgetbv0)
    xor     ecx, ecx
    xgetbv
    shl     rdx, 32
    or      rax, rdx
    ret
END(ExecuteXgetbv0)

/* void ProbeXmmRegister(void* unused)
   1. A bitwise AND of an XMM register with itself; it faults when the operating system has
      not enabled the SSE register state.
   Instruction set: SSE. */
ENTRY(ProbeXmmRegister)
    andps   xmm0, xmm0
    ret
END(ProbeXmmRegister)

NO_EXEC_STACK
