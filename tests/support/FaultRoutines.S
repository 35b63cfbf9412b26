/* Routines that touch memory or execute instructions on purpose, for the fault tests. */
#include "candidates/sysdep.h"
    .intel_syntax noprefix

    .text
    .globl ReadByteAt
    .type ReadByteAt, @function
ReadByteAt:
    .cfi_startproc
    movzx   eax, byte ptr [rdi]
    ret
    .cfi_endproc
    .size ReadByteAt, . - ReadByteAt

    .globl WriteByteAt
    .type WriteByteAt, @function
WriteByteAt:
    .cfi_startproc
    mov     byte ptr [rdi], sil
    ret
    .cfi_endproc
    .size WriteByteAt, . - WriteByteAt

    .globl ExecuteIllegalInstruction
    .type ExecuteIllegalInstruction, @function
ExecuteIllegalInstruction:
    .cfi_startproc
    ud2
    ret
    .cfi_endproc
    .size ExecuteIllegalInstruction, . - ExecuteIllegalInstruction

    .globl FaultInsideMmxCode
    .type FaultInsideMmxCode, @function
FaultInsideMmxCode:
    .cfi_startproc
    pxor    mm0, mm0
    pcmpeqb mm1, mm1
    xor     eax, eax
    movq    mm2, [rax]
    emms
    ret
    .cfi_endproc
    .size FaultInsideMmxCode, . - FaultInsideMmxCode

    .globl AddWithX87
    .type AddWithX87, @function
AddWithX87:
    .cfi_startproc
    sub     rsp, 24
    .cfi_adjust_cfa_offset 24
    movsd   [rsp], xmm0
    movsd   [rsp + 8], xmm1
    fld     qword ptr [rsp]
    fadd    qword ptr [rsp + 8]
    fstp    qword ptr [rsp]
    movsd   xmm0, [rsp]
    add     rsp, 24
    .cfi_adjust_cfa_offset -24
    ret
    .cfi_endproc
    .size AddWithX87, . - AddWithX87

NO_EXEC_STACK
