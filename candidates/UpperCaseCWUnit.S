/* The extra candidates for today's vector units: AVX2 and AVX-512BW block loops whose heads and tails stay inside the strings. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"
#include "candidates/ExtraCandidateGroups.h"

/* The entry offset of every extra copy, as .Loffset_<copy name>, for ALIGNMENT_COPIES. */
EXTRA_CANDIDATE_GROUPS(DEFINE_COPY_OFFSETS)

    .intel_syntax noprefix

/* The three per-byte constants over 32 bytes, for the YMM registers (their low halves serve the
   XMM pieces). */
.macro CW_YMM_CONSTANT_BLOCK name
COPY_CONSTANTS(\name, 32)
    .fill   32, 1, 0x05             /* ADD */
    .fill   32, 1, 0x65             /* THRESHOLD, at consts + 32 */
    .fill   32, 1, 0x20             /* CASEBIT, at consts + 64 */
.endm

/* The same as one 4-byte group each, broadcast into the ZMM registers. */
.macro CW_ZMM_CONSTANT_BLOCK name
COPY_CONSTANTS(\name, 4)
    .long   0x05050505              /* ADD */
    .long   0x65656565              /* THRESHOLD, at consts + 4 */
    .long   0x20202020              /* CASEBIT, at consts + 8 */
.endm

/* ADD, THRESHOLD and CASEBIT into ymm5, ymm6, ymm7, once per call. */
.macro CW_LOAD_YMM_CONSTANTS name
    vmovdqa ymm5, [rip + \name\()_consts]
    vmovdqa ymm6, [rip + \name\()_consts + 32]
    vmovdqa ymm7, [rip + \name\()_consts + 64]
.endm

/* ADD, THRESHOLD and CASEBIT into zmm5, zmm6, zmm7, once per call. */
.macro CW_LOAD_ZMM_CONSTANTS name
    vpbroadcastd zmm5, dword ptr [rip + \name\()_consts]
    vpbroadcastd zmm6, dword ptr [rip + \name\()_consts + 4]
    vpbroadcastd zmm7, dword ptr [rip + \name\()_consts + 8]
.endm

/* The frame every extra candidate opens with:
   1. Null source, or a Length of 0 or below: ReleaseString(result), a tail call at L(empty).
   2. SetStringLength(result, L), which also makes a shared or constant result a new buffer of
      its own; the frame then keeps the source characters (taken before the resize) in rbx,
      the result variable in r12 and L in r13, and rdi holds the result's characters.
   No vector register is touched before the call, so an error it raises leaves no vector state
   behind. */
.macro CW_RESIZED_UNLESS_EMPTY name
    test    rdi, rdi
    jz      L(empty)
    mov     eax, [rdi - 4]
    test    eax, eax
    jle     L(empty)
    RESIZE_RESULT_TO_EAX eax
.endm

/* The common end: the upper halves of the vector registers cleared (vzeroupper, so that the
   caller's SSE code pays no transition), the frame left, and the empty source's exit. */
.macro CW_RETURN name
L(done):
    vzeroupper
    RETURN_FROM_FRAME
    EXIT_EMPTY_SOURCE \name, release
.endm

/* The vector conversion of one block in x, per byte: t = x + ADD is above THRESHOLD (signed)
   exactly for 'a'..'z'; that mask AND CASEBIT is taken off x. The same on YMM or XMM names. */
.macro CW_CONVERT_VECTOR x, t, add, threshold, casebit
    vpaddb  \t, \x, \add
    vpcmpgtb \t, \t, \threshold
    vpand   \t, \t, \casebit
    vpsubb  \x, \x, \t
.endm

.macro CW_CONVERT_YMM x, t
    CW_CONVERT_VECTOR \x, \t, ymm5, ymm6, ymm7
.endm

.macro CW_CONVERT_XMM x, t
    CW_CONVERT_VECTOR \x, \t, xmm5, xmm6, xmm7
.endm

/* One 32-byte block at position `p`: loaded from the source with `load` (vmovdqu, or the
   aligned vmovdqa), stored to the result unaligned. */
.macro CW_CONVERT_YMM_BLOCK p, load=vmovdqu
    \load   ymm0, [rbx + \p]
    CW_CONVERT_YMM ymm0, ymm1
    vmovdqu [rdi + \p], ymm0
.endm

/* The four 32-byte blocks at p, p + 32, p + 64 and p + 96, each in a pair of registers of its
   own (ymm0/1, ymm2/3, ymm8/9, ymm10/11), so that the four conversions overlap; loaded with
   `load`, stored unaligned. */
.macro CW_CONVERT_YMM_FOUR_BLOCKS p, load=vmovdqu
    \load   ymm0, [rbx + \p]
    \load   ymm2, [rbx + \p + 32]
    \load   ymm8, [rbx + \p + 64]
    \load   ymm10, [rbx + \p + 96]
    CW_CONVERT_YMM ymm0, ymm1
    CW_CONVERT_YMM ymm2, ymm3
    CW_CONVERT_YMM ymm8, ymm9
    CW_CONVERT_YMM ymm10, ymm11
    vmovdqu [rdi + \p], ymm0
    vmovdqu [rdi + \p + 32], ymm2
    vmovdqu [rdi + \p + 64], ymm8
    vmovdqu [rdi + \p + 96], ymm10
.endm

/* The piece of `bytes` (16, 8, 4, 2 or 1) at position rdx, converted in xmm0; the 2- and
   1-byte pieces travel through eax. Exactly these bytes are read and written. */
.macro CW_CONVERT_PIECE bytes
.if \bytes == 16
    vmovdqu xmm0, [rbx + rdx]
.elseif \bytes == 8
    vmovq   xmm0, qword ptr [rbx + rdx]
.elseif \bytes == 4
    vmovd   xmm0, dword ptr [rbx + rdx]
.elseif \bytes == 2
    movzx   eax, word ptr [rbx + rdx]
    vmovd   xmm0, eax
.else
    movzx   eax, byte ptr [rbx + rdx]
    vmovd   xmm0, eax
.endif
    CW_CONVERT_XMM xmm0, xmm1
.if \bytes == 16
    vmovdqu [rdi + rdx], xmm0
.elseif \bytes == 8
    vmovq   qword ptr [rdi + rdx], xmm0
.elseif \bytes == 4
    vmovd   dword ptr [rdi + rdx], xmm0
.elseif \bytes == 2
    vmovd   eax, xmm0
    mov     [rdi + rdx], ax
.else
    vmovd   eax, xmm0
    mov     [rdi + rdx], al
.endif
.endm

/* The piece of `bytes` at rdx when that bit of `count` is set; rdx then moves past it. */
.macro CW_PIECE_IF_BIT count, bytes
    test    \count, \bytes
    jz      1f
    CW_CONVERT_PIECE \bytes
    add     rdx, \bytes
1:
.endm

/* UpperCase_CW_AVX2_1 (AVX2), aligned source blocks with a head and a tail of narrower pieces:
   1.-2. The frame (CW_RESIZED_UNLESS_EMPTY).
   3. The constants; position p = 0.
   4. Head: h = the bytes up to the source's next 32-byte boundary, at most L, as the pieces of
      h's bits from 1 up to 16 bytes, so that each piece lies on a boundary of its own size.
   5. Middle: while 128 or more bytes are left, four aligned 32-byte source blocks per pass;
      then, while 32 or more are left, one per pass.
   6. Tail: the r < 32 bytes left, as the pieces of r's bits from 16 down to 1 byte.
   7. vzeroupper, return.
   Every load and store covers characters only: nothing in front of position 0 or from position
   L on is read or written (the terminator SetStringLength stored stays). */
.macro CW_AVX2_1 name, offset
CW_YMM_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    CW_RESIZED_UNLESS_EMPTY \name
    CW_LOAD_YMM_CONSTANTS \name
    xor     edx, edx

    /* Head: h = (-source) mod 32, at most L. */
    mov     r8d, ebx
    neg     r8d
    and     r8d, 31
    cmp     r8, r13
    cmova   r8, r13
    CW_PIECE_IF_BIT r8d, 1
    CW_PIECE_IF_BIT r8d, 2
    CW_PIECE_IF_BIT r8d, 4
    CW_PIECE_IF_BIT r8d, 8
    CW_PIECE_IF_BIT r8d, 16

    /* Middle: r = L - p bytes left; none of it when r < 32, one block per pass when r < 128,
       else four aligned source blocks per pass while r >= 128 ... */
    mov     r8, r13
    sub     r8, rdx
    cmp     r8, 32
    jb      L(tail)
    cmp     r8, 128
    jb      L(block_loop)
L(four_blocks_loop):
    CW_CONVERT_YMM_FOUR_BLOCKS rdx, vmovdqa
    add     rdx, 128
    sub     r8, 128
    cmp     r8, 128
    jae     L(four_blocks_loop)

    /* ... then one aligned source block per pass while r >= 32 (at most three). */
    cmp     r8, 32
    jb      L(tail)
L(block_loop):
    CW_CONVERT_YMM_BLOCK rdx, vmovdqa
    add     rdx, 32
    sub     r8, 32
    cmp     r8, 32
    jae     L(block_loop)

L(tail):
    /* Tail: the pieces of r, widest first. */
    CW_PIECE_IF_BIT r8d, 16
    CW_PIECE_IF_BIT r8d, 8
    CW_PIECE_IF_BIT r8d, 4
    CW_PIECE_IF_BIT r8d, 2
    CW_PIECE_IF_BIT r8d, 1
    CW_RETURN \name
COPY_END(\name)
.endm

/* The pieces of `width` bytes at 0 and at L - width, for width <= L < 2 * width: both loaded
   before either is stored, so their overlap is converted from the source bytes; `move` is the
   load and store of that width (vmovdqu, vmovq, vmovd) and `size` its operand size. */
.macro CW_CONVERT_TWO_PIECES move, size, width
    \move   xmm0, \size ptr [rbx]
    \move   xmm2, \size ptr [rbx + r13 - \width]
    CW_CONVERT_XMM xmm0, xmm1
    CW_CONVERT_XMM xmm2, xmm3
    \move   \size ptr [rdi], xmm0
    \move   \size ptr [rdi + r13 - \width], xmm2
.endm

/* UpperCase_CW_AVX2_2 (AVX2), unaligned blocks with the tail as an overlapping last block:
   1.-2. The frame (CW_RESIZED_UNLESS_EMPTY).
   3. The constants.
   4. L >= 32: 32-byte blocks at p = 0, 32, .. while p < L - 32, then the last block at L - 32,
      which overlaps the one before it unless L is a multiple of 32. The blocks before the last
      go four per pass while the fourth of them still lies before L - 32 (p < L - 128), then
      one per pass.
   5. L < 32: the same rule one width down: two pieces of 16, 8, 4 or 2 bytes at 0 and at
      L - width for the widest width not above L (the same piece once when L equals it), and
      for L = 1 the one byte.
   6. vzeroupper, return.
   Each overlapping byte is converted twice from the same source byte, so it is stored with the
   same value; nothing outside positions 0..L-1 is read or written. */
.macro CW_AVX2_2 name, offset
CW_YMM_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    CW_RESIZED_UNLESS_EMPTY \name
    CW_LOAD_YMM_CONSTANTS \name
    cmp     r13, 32
    jb      L(short)

    /* Four blocks at p while p < L - 128 (for L <= 128 not once). */
    xor     edx, edx
    lea     r8, [r13 - 32]
    cmp     r13, 128
    jbe     L(block_test)
    lea     r9, [r13 - 128]
L(four_blocks_loop):
    CW_CONVERT_YMM_FOUR_BLOCKS rdx
    add     rdx, 128
    cmp     rdx, r9
    jb      L(four_blocks_loop)

    /* Then one block at p while p < L - 32, then the one at L - 32. */
    jmp     L(block_test)
L(block_loop):
    CW_CONVERT_YMM_BLOCK rdx
    add     rdx, 32
L(block_test):
    cmp     rdx, r8
    jb      L(block_loop)
    CW_CONVERT_YMM_BLOCK r8
    jmp     L(done)

L(short):
    /* 16..31: the 16-byte pieces at 0 and at L - 16. */
    cmp     r13, 16
    jb      L(below_16)
    CW_CONVERT_TWO_PIECES vmovdqu, xmmword, 16
    jmp     L(done)
L(below_16):
    /* 8..15: the 8-byte pieces at 0 and at L - 8. */
    cmp     r13, 8
    jb      L(below_8)
    CW_CONVERT_TWO_PIECES vmovq, qword, 8
    jmp     L(done)
L(below_8):
    /* 4..7: the 4-byte pieces at 0 and at L - 4. */
    cmp     r13, 4
    jb      L(below_4)
    CW_CONVERT_TWO_PIECES vmovd, dword, 4
    jmp     L(done)
L(below_4):
    /* 2..3: the 2-byte pieces at 0 and at L - 2, side by side in one register. */
    cmp     r13, 2
    jb      L(one_byte)
    movzx   eax, word ptr [rbx]
    movzx   ecx, word ptr [rbx + r13 - 2]
    shl     ecx, 16
    or      eax, ecx
    vmovd   xmm0, eax
    CW_CONVERT_XMM xmm0, xmm1
    vmovd   eax, xmm0
    mov     [rdi], ax
    shr     eax, 16
    mov     [rdi + r13 - 2], ax
    jmp     L(done)
L(one_byte):
    movzx   eax, byte ptr [rbx]
    vmovd   xmm0, eax
    CW_CONVERT_XMM xmm0, xmm1
    vmovd   eax, xmm0
    mov     [rdi], al
    CW_RETURN \name
COPY_END(\name)
.endm

/* One 64-byte block on ZMM registers at src to dst: the letters' mask into k1 (x + ADD above
   THRESHOLD, signed), CASEBIT taken off the masked bytes only; the store is `store` (vmovdqu8,
   or the aligned vmovdqa64). */
.macro CW_CONVERT_ZMM_BLOCK src, dst, store=vmovdqu8
    vmovdqu8 zmm0, [\src]
    vpaddb  zmm1, zmm0, zmm5
    vpcmpgtb k1, zmm1, zmm6
    vpsubb  zmm0{k1}, zmm0, zmm7
    \store  [\dst], zmm0
.endm

/* The same block under the byte mask in k2: masked-out bytes are neither read (the load zeroes
   them and their faults are suppressed) nor written. */
.macro CW_CONVERT_ZMM_MASKED src, dst
    vmovdqu8 zmm0{k2}{z}, [\src]
    vpaddb  zmm1, zmm0, zmm5
    vpcmpgtb k1, zmm1, zmm6
    vpsubb  zmm0{k1}, zmm0, zmm7
    vmovdqu8 [\dst]{k2}, zmm0
.endm

/* k2 = the low ecx bits set, for ecx from 0 to 63: NOT (-1 << ecx). */
.macro CW_BYTE_MASK_OF_ECX
    mov     rax, -1
    shl     rax, cl
    not     rax
    kmovq   k2, rax
.endm

/* UpperCase_CW_AVX512BW_1 (AVX-512F, AVX-512BW), unaligned 64-byte blocks and a masked tail:
   1.-2. The frame (CW_RESIZED_UNLESS_EMPTY).
   3. The constants broadcast; p = 0.
   4. While 64 or more bytes are left, one unaligned 64-byte block per pass.
   5. Tail: the r < 64 bytes left as one block under a mask of r ones (none when r = 0).
   6. vzeroupper, return. */
.macro CW_AVX512BW_1 name, offset
CW_ZMM_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    CW_RESIZED_UNLESS_EMPTY \name
    CW_LOAD_ZMM_CONSTANTS \name
    xor     edx, edx
    mov     r8, r13
    cmp     r8, 64
    jb      L(tail)
L(block_loop):
    CW_CONVERT_ZMM_BLOCK rbx+rdx, rdi+rdx
    add     rdx, 64
    sub     r8, 64
    cmp     r8, 64
    jae     L(block_loop)
L(tail):
    /* The r bytes left, under their mask. */
    test    r8, r8
    jz      L(done)
    mov     ecx, r8d
    CW_BYTE_MASK_OF_ECX
    CW_CONVERT_ZMM_MASKED rbx+rdx, rdi+rdx
    CW_RETURN \name
COPY_END(\name)
.endm

/* UpperCase_CW_AVX512BW_2 (AVX-512F, AVX-512BW), 64-byte blocks aligned on the result, with a
   masked head and a masked tail:
   1.-2. The frame (CW_RESIZED_UNLESS_EMPTY).
   3. The constants broadcast.
   4. Head: h = the bytes up to the result's next 64-byte boundary, at most L, as one block
      under a mask of h ones; p = h.
   5. Middle: while 64 or more bytes are left, an unaligned source load and an aligned store.
   6. Tail: the r < 64 bytes left under a mask of r ones.
   7. vzeroupper, return.
   A mask of no ones (h = 0, r = 0) makes its block touch nothing, so no branch chooses. */
.macro CW_AVX512BW_2 name, offset
CW_ZMM_CONSTANT_BLOCK \name
COPY_ENTRY(\name, \offset)
    CW_RESIZED_UNLESS_EMPTY \name
    CW_LOAD_ZMM_CONSTANTS \name

    /* Head: h = (-result) mod 64, at most L. */
    mov     ecx, edi
    neg     ecx
    and     ecx, 63
    cmp     rcx, r13
    cmova   rcx, r13
    mov     rdx, rcx
    CW_BYTE_MASK_OF_ECX
    CW_CONVERT_ZMM_MASKED rbx, rdi

    /* Middle: r = L - p; aligned result blocks while r >= 64. */
    mov     r8, r13
    sub     r8, rdx
    cmp     r8, 64
    jb      L(tail)
L(block_loop):
    CW_CONVERT_ZMM_BLOCK rbx+rdx, rdi+rdx, vmovdqa64
    add     rdx, 64
    sub     r8, 64
    cmp     r8, 64
    jae     L(block_loop)
L(tail):
    /* The r bytes left, under their mask. */
    mov     ecx, r8d
    CW_BYTE_MASK_OF_ECX
    CW_CONVERT_ZMM_MASKED rbx+rdx, rdi+rdx
    CW_RETURN \name
COPY_END(\name)
.endm

ALIGNMENT_COPIES(CW_AVX2_1, UpperCase_CW_AVX2_1)
ALIGNMENT_COPIES(CW_AVX2_2, UpperCase_CW_AVX2_2)
ALIGNMENT_COPIES(CW_AVX512BW_1, UpperCase_CW_AVX512BW_1)
ALIGNMENT_COPIES(CW_AVX512BW_2, UpperCase_CW_AVX512BW_2)

NO_EXEC_STACK
