/* Routines that touch memory or execute instructions on purpose, for the fault tests. */
#include "platform/asm.h"
    .intel_syntax noprefix

ENTRY(ReadByteAt)
    movzx   eax, byte ptr [rdi]
    ret
END(ReadByteAt)

ENTRY(WriteByteAt)
    mov     byte ptr [rdi], sil
    ret
END(WriteByteAt)

ENTRY(ExecuteIllegalInstruction)
    ud2
    ret
END(ExecuteIllegalInstruction)

/* Loads the MMX registers (leaving the x87 tag word full) and then faults on address 0. */
ENTRY(FaultInsideMmxCode)
    pxor    mm0, mm0
    pcmpeqb mm1, mm1
    xor     eax, eax
    movq    mm2, [rax]
    emms
    ret
END(FaultInsideMmxCode)

NO_EXEC_STACK
