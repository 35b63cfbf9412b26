/* The RUK general-register candidates: table, compare-and-branch and four-bytes-per-word loops. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

/* Steps 1 and 2 of every algorithm of this file: L from the Length field (0 for a null source);
   L <= 0 goes to L(empty), otherwise the frame is built and the result resized to L, with its
   characters in rdi. */
.macro RUK_SIZED_ENTRY name
    LOAD_SOURCE_LENGTH
    test    eax, eax
    jle     L(empty)
    RESIZE_RESULT_TO_EAX r13d
.endm

/* IA32_1: table look-up, one byte per step, from the last character down. 32-bit integer set.
   1. L = the source's Length (0 for null); L <= 0: SetStringLength(result, L) and return.
   2. SetStringLength(result, L); take the result's characters.
   3. i = L; repeat: i = i - 1, result[i] = UpCaseTable[source[i]], while i is not 0. */
.macro RUK_IA32_1 name, offset
COPY_ENTRY(\name, \offset)
    RUK_SIZED_ENTRY \name

    /* The decrement's zero flag survives the load, look-up and store to the loop branch. */
    lea     rdx, [rip + UpCaseTable]
    mov     ecx, r13d
L(byte_loop):
    dec     ecx
    movzx   eax, byte ptr [rbx + rcx]
    movzx   eax, byte ptr [rdx + rax]
    mov     [rdi + rcx], al
    jnz     L(byte_loop)
    RETURN_FROM_FRAME

    /* The non-positive length itself goes to SetStringLength, which empties the result. */
    EXIT_EMPTY_SOURCE \name, eax
COPY_END(\name)
.endm

/* IA32_0: compare and branch, one byte per step, from position L (the terminator) down to 0.
   32-bit integer set.
   1. L = the source's Length (0 for null); L <= 0: SetStringLength(result, L) and return.
   2. SetStringLength(result, L); take the result's characters.
   3. i = L; repeat: a byte outside 'a'..'z' (two unsigned compares against one 16-bit register
      holding 'a' high and 'z' low) is stored as is, a letter less 0x20; i = i - 1 while i >= 0.
      The source's terminator, converted unchanged, thus lands on the result's terminator. */
.macro RUK_IA32_0 name, offset
COPY_ENTRY(\name, \offset)
    RUK_SIZED_ENTRY \name

    mov     dx, 0x617A
    mov     ecx, r13d
L(byte_loop):
    mov     al, [rbx + rcx]
    cmp     al, dh
    jb      L(store)
    cmp     al, dl
    ja      L(store)
    sub     al, 0x20
L(store):
    mov     [rdi + rcx], al
    dec     ecx
    jns     L(byte_loop)
    RETURN_FROM_FRAME

    EXIT_EMPTY_SOURCE \name, eax
COPY_END(\name)
.endm

/* GEN_1: the portable table loop, counting down from L to 1. No processor-specific code.
   1. L = the source's Length (0 for null); L <= 0: SetStringLength(result, 0) and return.
   2. SetStringLength(result, L); take the result's characters.
   3. i = L; repeat: result[i - 1] = UpCaseTable[source[i - 1]], i = i - 1, while i is not 0. */
.macro RUK_GEN_1 name, offset
COPY_ENTRY(\name, \offset)
    RUK_SIZED_ENTRY \name

    /* Source and result are addressed one below their start plus the count. */
    CONVERT_BYTES_DOWN_THROUGH_TABLE \name, UpCaseTable, rdx, byte_loop
    RETURN_FROM_FRAME

    EXIT_EMPTY_SOURCE \name, zero
COPY_END(\name)
.endm

/* Downward words, the frame of IA32_2 and IA32_5, with the word conversion given as `convert`.
   32-bit integer set.
   1. L = the source's Length (0 for null); L <= 0: ReleaseString(result) and return.
   2. SetStringLength(result, L); take the result's characters.
   3. Convert the word at L - 4 and store it there. For L < 4 it starts in the upper bytes of
      the Length field, zero in both strings, and writes them back unchanged.
   4. p = (L - 1) AND NOT 3; while p >= 4: p = p - 4, convert the word at p, store it at p.
      The first word overlaps these when L is not a multiple of 4; the overlapping bytes are
      converted again from the unchanged source, to the same values. */
.macro RUK_DOWNWARD_WORDS name, offset, convert
COPY_ENTRY(\name, \offset)
    RUK_SIZED_ENTRY \name

    /* The first word ends at the last character, in general unaligned. */
    movsxd  rcx, r13d
    mov     eax, [rbx + rcx - 4]
    \convert
    mov     [rdi + rcx - 4], eax

    /* The words at multiples of 4 below the last one, from the top down. */
    lea     ecx, [r13 - 1]
    and     ecx, -4
    jz      L(done)
L(word_loop):
    sub     ecx, 4
    mov     eax, [rbx + rcx]
    \convert
    mov     [rdi + rcx], eax
    test    ecx, ecx
    jnz     L(word_loop)
L(done):
    RETURN_FROM_FRAME

    EXIT_EMPTY_SOURCE \name, release
COPY_END(\name)
.endm

/* Upward words, then a byte tail: the frame of IA32_3, IA32_4 and IA32_6, with the word
   conversion given as `convert` and the loop's continue condition as `more` (a jump taken while
   the word after the next still fits: jb for p + 8 < L, jbe for p + 8 <= L). 32-bit integer set.
   1. L = the source's Length (0 for null); L <= 0: SetStringLength(result, 0) and return.
   2. SetStringLength(result, L); take the result's characters.
   3. L >= 4: convert the word at p = 0, then the words at p + 4 while p + 8 is within the bound.
   4. The bytes from the end of the last word to L - 1 (all of them when L < 4), ascending, with
      the branch-free range byte. Nothing outside 0..L-1 is touched. */
.macro RUK_UPWARD_WORDS name, offset, convert, more
COPY_ENTRY(\name, \offset)
    RUK_SIZED_ENTRY \name

    xor     ecx, ecx
    cmp     r13d, 4
    jb      L(byte_tail)
L(word_loop):
    mov     eax, [rbx + rcx]
    \convert
    mov     [rdi + rcx], eax
    add     ecx, 4
    lea     edx, [rcx + 4]
    cmp     edx, r13d
    \more   L(word_loop)

L(byte_tail):
    cmp     ecx, r13d
    jae     L(done)
L(byte_loop):
    movzx   eax, byte ptr [rbx + rcx]
    CONVERT_RANGE_BYTE eax, rax, edx
    mov     [rdi + rcx], al
    inc     ecx
    cmp     ecx, r13d
    jb      L(byte_loop)
L(done):
    RETURN_FROM_FRAME

    EXIT_EMPTY_SOURCE \name, zero
COPY_END(\name)
.endm

/* IA32_2 (32-bit integer set): RUK_DOWNWARD_WORDS with ConvertWordMaskAdd in XOR form. */
.macro RUK_IA32_2 name, offset
    RUK_DOWNWARD_WORDS \name, \offset, "CONVERT_WORD_MASK_ADD_RUK eax, edx, esi, xor"
.endm

/* IA32_5 (32-bit integer set): RUK_DOWNWARD_WORDS with ConvertWordOrSub. */
.macro RUK_IA32_5 name, offset
    RUK_DOWNWARD_WORDS \name, \offset, "CONVERT_WORD_OR_SUB eax, edx, esi"
.endm

/* IA32_3 (32-bit integer set): RUK_UPWARD_WORDS with ConvertWordMaskAdd in subtract form,
   words while p + 8 < L, so 1 to 4 bytes remain for the tail. */
.macro RUK_IA32_3 name, offset
    RUK_UPWARD_WORDS \name, \offset, "CONVERT_WORD_MASK_ADD_RUK eax, edx, esi, sub", jb
.endm

/* IA32_4 (32-bit integer set): RUK_UPWARD_WORDS with ConvertWordMaskAdd in subtract form,
   words while p + 8 <= L, so L mod 4 bytes remain for the tail. */
.macro RUK_IA32_4 name, offset
    RUK_UPWARD_WORDS \name, \offset, "CONVERT_WORD_MASK_ADD_RUK eax, edx, esi, sub", jbe
.endm

/* IA32_6 (32-bit integer set): RUK_UPWARD_WORDS with ConvertWordOrSub, words while
   p + 8 <= L, so L mod 4 bytes remain for the tail. */
.macro RUK_IA32_6 name, offset
    RUK_UPWARD_WORDS \name, \offset, "CONVERT_WORD_OR_SUB eax, edx, esi", jbe
.endm

ALIGNMENT_COPIES(RUK_IA32_1, UpperCase_RUK_IA32_1)
ALIGNMENT_COPIES(RUK_IA32_0, UpperCase_RUK_IA32_0)
ALIGNMENT_COPIES(RUK_GEN_1, UpperCase_RUK_GEN_1)
ALIGNMENT_COPIES(RUK_IA32_2, UpperCase_RUK_IA32_2)
ALIGNMENT_COPIES(RUK_IA32_3, UpperCase_RUK_IA32_3)
ALIGNMENT_COPIES(RUK_IA32_4, UpperCase_RUK_IA32_4)
ALIGNMENT_COPIES(RUK_IA32_5, UpperCase_RUK_IA32_5)
ALIGNMENT_COPIES(RUK_IA32_6, UpperCase_RUK_IA32_6)

NO_EXEC_STACK
