/* The portable candidates: byte-at-a-time loops without processor-specific instructions. */
#include "candidates/AlignmentCopies.h"
#include "candidates/ConversionKernels.h"

    .intel_syntax noprefix

/* RTL_GEN(source, result), general-purpose instructions only.
   1. L = the source's Length, 0 for a null source.
   2. SetStringLength(result, L).
   3. s = the source characters, d = the result variable's value, read after the resize.
   4. While L <> 0: take the byte at s, lower 'a'..'z' by 0x20 (two unsigned compares), store it
      at d; advance s and d by one and count L down. */
.macro RTL_GEN name, offset
COPY_ENTRY(\name, \offset)
    SAVE_RBX_R12_R13
    SIZE_RESULT_TO_SOURCE_LENGTH \name
    mov     rdx, [r12]

    /* Pointer walk: both pointers step by one while the count runs down to zero. */
    test    r13d, r13d
    jz      L(done)
L(byte_loop):
    movzx   eax, byte ptr [rbx]
    cmp     al, 0x61
    jb      L(store)
    cmp     al, 0x7A
    ja      L(store)
    sub     al, 0x20
L(store):
    mov     [rdx], al
    add     rbx, 1
    add     rdx, 1
    sub     r13d, 1
    jnz     L(byte_loop)

L(done):
    RETURN_FROM_FRAME
COPY_END(\name)
.endm

/* The indexed loop of the TEP algorithms: i from 0 up while i < L (unsigned), d in rax.
   Every byte is copied first, read from the source again, and a letter is stored a second
   time, lowered by 0x20. The letter test is two unsigned compares, or with one_compare = 1 a
   single compare of (ch + 0x9F) mod 256 below 0x1A, computed in an 8-bit register. */
.macro TEP_INDEX_LOOP name, one_compare
    xor     ecx, ecx
L(index_loop):
    movzx   edx, byte ptr [rbx + rcx]
    mov     [rax + rcx], dl
    movzx   edx, byte ptr [rbx + rcx]
.if \one_compare
    mov     r8b, dl
    add     r8b, 0x9F
    cmp     r8b, 0x1A
    jae     L(next)
.else
    cmp     dl, 0x61
    jb      L(next)
    cmp     dl, 0x7A
    ja      L(next)
.endif
    sub     dl, 0x20
    mov     [rax + rcx], dl
L(next):
    add     ecx, 1
    cmp     ecx, r13d
    jb      L(index_loop)
.endm

/* The frame of the TEP algorithms around their indexed loop, with the way d is taken as
   `pointer` (char_pointer: CharPointer of the result value; direct: the variable's value, read
   after the resize) and the loop's letter test as `one_compare`.
   1. L = the source's Length (0 for a null source), taken as unsigned.
   2. SetStringLength(result, L); return when L = 0.
   3. d as `pointer` says.
   4. The indexed loop from 0 to L-1. */
.macro TEP_FRAME name, offset, pointer, one_compare
COPY_ENTRY(\name, \offset)
    ENTER_FRAME_SIZED_TO_SOURCE \name
.ifc \pointer, char_pointer
    mov     rdi, [r12]
    call    CharPointer@PLT
.else
    mov     rax, [r12]
.endif
    TEP_INDEX_LOOP \name, \one_compare
L(done):
    RETURN_FROM_FRAME
COPY_END(\name)
.endm

/* TEP_Gen_1 (general-purpose instructions only): TEP_FRAME with d = CharPointer of the result
   value and the two-compare letter test. */
.macro TEP_GEN_1 name, offset
    TEP_FRAME \name, \offset, char_pointer, 0
.endm

/* TEP_Gen_2 (general-purpose instructions only): TEP_FRAME with d = the result variable's
   value, read directly, and the two-compare letter test. */
.macro TEP_GEN_2 name, offset
    TEP_FRAME \name, \offset, direct, 0
.endm

/* TEP_Gen_3 (general-purpose instructions only): TEP_FRAME with d = the result variable's
   value, read directly, and the one-compare letter test: (ch + 0x9F) mod 256 below 0x1A. */
.macro TEP_GEN_3 name, offset
    TEP_FRAME \name, \offset, direct, 1
.endm

ALIGNMENT_COPIES(RTL_GEN, UpperCase_RTL_GEN)
ALIGNMENT_COPIES(TEP_GEN_1, UpperCase_TEP_Gen_1)
ALIGNMENT_COPIES(TEP_GEN_2, UpperCase_TEP_Gen_2)
ALIGNMENT_COPIES(TEP_GEN_3, UpperCase_TEP_Gen_3)

NO_EXEC_STACK
