/* The VAM general-register candidates: table loops forwards and backwards, and 4-byte words. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

/* One forward step of Gen_32: the table's address is read from the module variable again,
   result[i] = RefUpCaseTable[source[i]], i = i + 1; the loop is left when i >= L. */
.macro VAM_GEN_32_STEP name, last
    mov     r8, qword ptr [rip + RefUpCaseTable]
    movzx   edx, byte ptr [rbx + rcx]
    movzx   edx, byte ptr [r8 + rdx]
    mov     [rax + rcx], dl
    add     ecx, 1
    cmp     ecx, r13d
.if \last
    jb      L(pass)
.else
    jae     L(done)
.endif
.endm

/* Gen_32(source, result), general-purpose instructions only.
   1. L = the source's Length (0 for a null source); SetStringLength(result, L); return when
      L = 0.
   2. d = CharPointer of the result value; i = 0.
   3. Repeat, four steps per pass, each with its own exit test: result[i] =
      RefUpCaseTable[source[i]] with the table's address read anew for every byte. */
.macro VAM_GEN_32 name, offset
COPY_ENTRY(\name, \offset)
    ENTER_FRAME_SIZED_TO_SOURCE \name
    mov     rdi, [r12]
    call    CharPointer@PLT

    /* Upward through the table, four bytes per pass; the branch back is taken once per four. */
    xor     ecx, ecx
L(pass):
    VAM_GEN_32_STEP \name, 0
    VAM_GEN_32_STEP \name, 0
    VAM_GEN_32_STEP \name, 0
    VAM_GEN_32_STEP \name, 1
L(done):
    RETURN_FROM_FRAME
COPY_END(\name)
.endm

/* One backward step of IA32_18: result[n-1] = RefUpCaseTable[source[n-1]], n = n - 1; the loop
   is left when n = 0. rbx and rax hold the source and result bases minus one. */
.macro VAM_IA32_18_STEP name, last
    movzx   edx, byte ptr [rbx + rcx]
    movzx   edx, byte ptr [r8 + rdx]
    mov     [rax + rcx], dl
    sub     ecx, 1
.if \last
    jnz     L(pass)
.else
    jz      L(done)
.endif
.endm

/* IA32_18(source, result), general-purpose instructions only.
   1. L = the source's Length (0 for a null source); SetStringLength(result, L); return when
      L = 0.
   2. d = the result variable's value, read directly; the address of RefUpCaseTable is read
      once into a register; n = L.
   3. Repeat, eight steps per pass, each with its own exit test: result[n-1] =
      RefUpCaseTable[source[n-1]], n = n - 1, until n = 0. Positions go from L-1 down to 0,
      addressed as base - 1 plus n. */
.macro VAM_IA32_18 name, offset
COPY_ENTRY(\name, \offset)
    ENTER_FRAME_SIZED_TO_SOURCE \name
    mov     rax, [r12]
    mov     r8, qword ptr [rip + RefUpCaseTable]

    /* Downward through the table, eight bytes per pass. */
    sub     rbx, 1
    sub     rax, 1
    mov     ecx, r13d
L(pass):
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 0
    VAM_IA32_18_STEP \name, 1
L(done):
    RETURN_FROM_FRAME
COPY_END(\name)
.endm

/* IA32_21(source, result), general-purpose instructions only.
   1. L = StringLength of the source; SetStringLength(result, L); return when L = 0.
   2. d = the result variable's value; i = 0.
   3. If L >= 4: convert the words at i = 0, 4, 8, ... with ConvertWordMaskAdd while i < L - 3
      (unsigned), that is floor(L/4) words; return when i >= L.
   4. Byte tail, ascending: lower 'a'..'z' by 0x20 (two unsigned compares) at i .. L-1. */
.macro VAM_IA32_21 name, offset
COPY_ENTRY(\name, \offset)
    SAVE_RBX_R12_R13
    mov     rbx, rdi
    mov     r12, rsi
    call    StringLength@PLT
    mov     r13d, eax
    mov     rdi, r12
    mov     esi, r13d
    call    SetStringLength@PLT
    test    r13d, r13d
    jz      L(done)
    mov     rax, [r12]
    xor     ecx, ecx
    cmp     r13d, 4
    jb      L(byte_tail)

    /* Word tier: every whole word, branch-free, through ConvertWordMaskAdd with the plain
       NOT-x mask. */
    lea     r9d, [r13 - 3]
L(word_tier):
    mov     edx, [rbx + rcx]
    CONVERT_WORD_MASK_ADD_VAM edx, r8d, r10d, not_x
    mov     [rax + rcx], edx
    add     ecx, 4
    cmp     ecx, r9d
    jb      L(word_tier)
    cmp     ecx, r13d
    jae     L(done)

    /* Byte tail: the last L mod 4 bytes, or all of them when L < 4. */
L(byte_tail):
    movzx   edx, byte ptr [rbx + rcx]
    cmp     dl, 0x61
    jb      L(store_byte)
    cmp     dl, 0x7A
    ja      L(store_byte)
    sub     dl, 0x20
L(store_byte):
    mov     [rax + rcx], dl
    add     ecx, 1
    cmp     ecx, r13d
    jb      L(byte_tail)
L(done):
    RETURN_FROM_FRAME
COPY_END(\name)
.endm

ALIGNMENT_COPIES(VAM_GEN_32, UpperCase_VAM_Gen_32)
ALIGNMENT_COPIES(VAM_IA32_18, UpperCase_VAM_IA32_18)
ALIGNMENT_COPIES(VAM_IA32_21, UpperCase_VAM_IA32_21)

NO_EXEC_STACK
