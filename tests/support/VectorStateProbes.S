/* Probes of the x87, MMX and XMM state around candidate calls, for the vector and fault tests. */
#include "platform/asm.h"
    .intel_syntax noprefix

    .section .rodata
    .balign 16
/* A pattern no candidate computes: each XMM register gets it before a stepped call. */
.Lxmm_pattern:
    .fill   16, 1, 0xC3

/* double X87Add(double a, double b): a + b on the x87 stack (fld, fadd, fstp). With the MMX
   state left full, the load overflows the stack and the sum is the indefinite NaN. */
ENTRY(X87Add)
    RESERVE_STACK_CFI 24
    movsd   [rsp], xmm0
    movsd   [rsp + 8], xmm1
    fld     qword ptr [rsp]
    fadd    qword ptr [rsp + 8]
    fstp    qword ptr [rsp]
    movsd   xmm0, [rsp]
    RELEASE_STACK_CFI 24
    ret
END(X87Add)

/* uint32_t X87TagWord(void): the full x87 tag word (0xFFFF when every register is empty). The
   environment is stored and loaded back, so the control word keeps its exception masks. */
ENTRY(X87TagWord)
    RESERVE_STACK_CFI 40
    fnstenv [rsp]
    fldenv  [rsp]
    movzx   eax, word ptr [rsp + 8]
    RELEASE_STACK_CFI 40
    ret
END(X87TagWord)

/* void LeaveMmxStateFull(void): writes an MMX register and returns without emms, as a candidate
   that forgot it would. */
ENTRY(LeaveMmxStateFull)
    pxor    mm0, mm0
    ret
END(LeaveMmxStateFull)

/* void ResetX87(void): empties the x87 stack and puts the default control word back. */
ENTRY(ResetX87)
    fninit
    ret
END(ResetX87)

/* void CallWithMmxSentinel(fn, source, result, uint64_t state[9]): loads mm0..mm7 from
   state[0..7], calls fn(source, result), stores mm0..mm7 back into state[0..7] and the x87 tag
   word into state[8], then empties the MMX state. */
ENTRY(CallWithMmxSentinel)
    PUSH_CFI rbx
    RESERVE_STACK_CFI 32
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
    RELEASE_STACK_CFI 32
    POP_CFI rbx
    ret
END(CallWithMmxSentinel)

/* void CallWithTrapFlag(candidate, source, result): fills every XMM register with the pattern,
   then calls candidate(source, result) with the trap flag set, so that a SIGTRAP follows every
   instruction until the flag is cleared again after the return. */
ENTRY(CallWithTrapFlag)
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
    PUSHFQ_CFI
    or      qword ptr [rsp], 0x100
    POPFQ_CFI
    call    rax
    PUSHFQ_CFI
    and     qword ptr [rsp], -0x101
    POPFQ_CFI
    POP_CFI rbx
    ret
END(CallWithTrapFlag)

NO_EXEC_STACK
