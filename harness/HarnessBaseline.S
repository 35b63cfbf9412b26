/* The harness baseline: the least a candidate does, sizing the result and converting nothing. */
#include "platform/asm.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

/* On a 4 KiB boundary, as the candidate modules: the same address modulo 4 KiB in every program. */
    .text
    .p2align 12, 0xCC

/* HARNESS_BASELINE(source, result), general-purpose instructions only.
   1. Keep rbx, r12 and r13, as the portable and VAM general-register candidates do.
   2. L = the source's Length, 0 for a null source; SetStringLength(result, L).
   3. Restore the registers and return; no byte is read or written.
   The frame and the sizing step are the candidates' own macros, so the routine pays exactly the
   entry, the call into the string library and the return that every candidate pays. */
.macro HARNESS_BASELINE name
ENTRY(\name)
    SAVE_RBX_R12_R13
    SIZE_RESULT_TO_SOURCE_LENGTH \name
    RESTORE_RBX_R12_R13
    ret
END(\name)
.endm

HARNESS_BASELINE HarnessBaseline

NO_EXEC_STACK
