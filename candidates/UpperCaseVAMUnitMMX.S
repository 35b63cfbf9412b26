/* The VAM MMX candidates MMX_54, MMX_56, MMX_59 and MMX_62: 8-byte blocks on the tiered frame. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

#include "candidates/UpperCaseVAMUnitTiers.h"

/* MMX_54 (MMX), on the tiered frame with T = 16:
   3. The three constants, stored 4 bytes wide, each loaded with a 32-bit move and widened to
      8 bytes by the low-doubleword interleave of its register with itself; one 8-byte block per
      pass; emms.
   4. NOT-x mask (NOT x) AND 0x80808080.
   5. RefUpCaseTable. */
.macro VAM_MMX_54 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: each 4-byte constant copied into both halves of its register. */
    movd    mm5, [rip + \name\()_consts + 4]
    punpckldq mm5, mm5
    movd    mm6, [rip + \name\()_consts + 8]
    punpckldq mm6, mm6
    movd    mm7, [rip + \name\()_consts + 12]
    punpckldq mm7, mm7
    VAM_MMX_BLOCK_LOOP \name, move, 1

    VAM_TIERED_TAIL \name, not_x_high, ref
COPY_END(\name)

    /* ADD, CASEBIT, THRESHOLD, 4 bytes wide, at multiples of 4 only. */
    COPY_CONSTANTS(\name, 64)
    .skip   4
    .long   0x05050505
    .long   0x20202020
    .long   0x65656565
.endm

/* MMX_56 (MMX), on the tiered frame with T = 8:
   3. The three 8-byte constants, one 64-bit load each; per pass a block, the test whether
      another block fits, a second block, the same test; emms.
   4. NOT-x mask (NOT x) AND 0x80808080.
   5. RefUpCaseTable. */
.macro VAM_MMX_56 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 8

    /* Block tier: two blocks per pass, leaving as soon as no further block fits. */
    VAM_LOAD_MMX_CONSTANTS \name
    VAM_MMX_BLOCK_LOOP \name, move, 2

    VAM_TIERED_TAIL \name, not_x_high, ref
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 8
.endm

/* MMX_59 (MMX), MMX_56 with another mask and table; on the tiered frame with T = 8:
   3. The three 8-byte constants, one 64-bit load each; per pass a block, the test whether
      another block fits, a second block, the same test; emms.
   4. NOT-x mask NOT x.
   5. StaticUpCaseTable at its fixed address. */
.macro VAM_MMX_59 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 8

    /* Block tier: two blocks per pass, leaving as soon as no further block fits. */
    VAM_LOAD_MMX_CONSTANTS \name
    VAM_MMX_BLOCK_LOOP \name, move, 2

    VAM_TIERED_TAIL \name, not_x, static
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 8
.endm

/* MMX_62 (MMX), on the tiered frame with T = 16:
   3. The three 8-byte constants, one 64-bit load each; per pass the blocks at i and i + 8 with
      no test between them, while another 16 bytes fit; emms. Up to 15 bytes are left.
   4. NOT-x mask NOT x (up to three words).
   5. RefUpCaseTable. */
.macro VAM_MMX_62 name, offset
COPY_ENTRY(\name, \offset)
    VAM_TIERED_ENTRY \name, 16

    /* Block tier: the two blocks of a pass in their own registers. */
    VAM_LOAD_MMX_CONSTANTS \name
    lea     edx, [r13 - 15]
L(block_loop):
    VAM_CONVERT_MMX_BLOCK move, mm0, mm1, 0
    VAM_CONVERT_MMX_BLOCK move, mm2, mm3, 8
    add     ecx, 16
    cmp     ecx, edx
    jb      L(block_loop)
    emms

    VAM_TIERED_TAIL \name, not_x, ref
COPY_END(\name)
    VAM_CONSTANT_BLOCK \name, 8
.endm

ALIGNMENT_COPIES(VAM_MMX_54, UpperCase_VAM_MMX_54)
ALIGNMENT_COPIES(VAM_MMX_56, UpperCase_VAM_MMX_56)
ALIGNMENT_COPIES(VAM_MMX_59, UpperCase_VAM_MMX_59)
ALIGNMENT_COPIES(VAM_MMX_62, UpperCase_VAM_MMX_62)

NO_EXEC_STACK
