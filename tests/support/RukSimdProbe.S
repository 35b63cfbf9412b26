/* Probes of the x87, MMX and XMM state around vector candidates, for the RUK SIMD tests. */
#include "candidates/sysdep.h"
    .intel_syntax noprefix

    .section .rodata
    .balign 16
/* A pattern no candidate computes: each XMM register gets it before a stepped call. */
.Lxmm_pattern:
    .fill   16, 1, 0xC3

    .text

/* RukProbeX87Add(a, b, sum): *sum = *a + *b on the x87 stack. With the MMX state left full,
   the load overflows the stack and the sum is the indefinite NaN. */
    .globl RukProbeX87Add
    .type RukProbeX87Add, @function
RukProbeX87Add:
    .cfi_startproc
    fld     qword ptr [rdi]
    fadd    qword ptr [rsi]
    fstp    qword ptr [rdx]
    ret
    .cfi_endproc
    .size RukProbeX87Add, . - RukProbeX87Add

/* RukProbeX87TagWord(): the full x87 tag word (0xFFFF when every register is empty). The
   environment is stored and loaded back, so the control word keeps its exception masks. */
    .globl RukProbeX87TagWord
    .type RukProbeX87TagWord, @function
RukProbeX87TagWord:
    .cfi_startproc
    sub     rsp, 40
    .cfi_adjust_cfa_offset 40
    fnstenv [rsp]
    fldenv  [rsp]
    movzx   eax, word ptr [rsp + 8]
    add     rsp, 40
    .cfi_adjust_cfa_offset -40
    ret
    .cfi_endproc
    .size RukProbeX87TagWord, . - RukProbeX87TagWord

/* RukProbeLeaveMmxFull(): writes an MMX register and returns without emms, as a candidate that
   forgot it would. */
    .globl RukProbeLeaveMmxFull
    .type RukProbeLeaveMmxFull, @function
RukProbeLeaveMmxFull:
    .cfi_startproc
    pxor    mm0, mm0
    ret
    .cfi_endproc
    .size RukProbeLeaveMmxFull, . - RukProbeLeaveMmxFull

/* RukProbeResetX87(): empties the x87 stack and puts the default control word back. */
    .globl RukProbeResetX87
    .type RukProbeResetX87, @function
RukProbeResetX87:
    .cfi_startproc
    fninit
    ret
    .cfi_endproc
    .size RukProbeResetX87, . - RukProbeResetX87

/* RukProbeSteppedCall(candidate, source, result): fills every XMM register with the pattern,
   then calls candidate(source, result) with the trap flag set, so that a SIGTRAP follows every
   instruction until the flag is cleared again after the return. */
    .globl RukProbeSteppedCall
    .type RukProbeSteppedCall, @function
RukProbeSteppedCall:
    .cfi_startproc
    PUSH_CFI rbx
    mov     rax, rdi
    mov     rdi, rsi
    mov     rsi, rdx
    movdqa  xmm0, [rip + .Lxmm_pattern]
    movdqa  xmm1, xmm0
    movdqa  xmm2, xmm0
    movdqa  xmm3, xmm0
    movdqa  xmm4, xmm0
    movdqa  xmm5, xmm0
    movdqa  xmm6, xmm0
    movdqa  xmm7, xmm0
    movdqa  xmm8, xmm0
    movdqa  xmm9, xmm0
    movdqa  xmm10, xmm0
    movdqa  xmm11, xmm0
    movdqa  xmm12, xmm0
    movdqa  xmm13, xmm0
    movdqa  xmm14, xmm0
    movdqa  xmm15, xmm0
    pushfq
    .cfi_adjust_cfa_offset 8
    or      qword ptr [rsp], 0x100
    popfq
    .cfi_adjust_cfa_offset -8
    call    rax
    pushfq
    .cfi_adjust_cfa_offset 8
    and     qword ptr [rsp], -0x101
    popfq
    .cfi_adjust_cfa_offset -8
    POP_CFI rbx
    ret
    .cfi_endproc
    .size RukProbeSteppedCall, . - RukProbeSteppedCall

NO_EXEC_STACK
