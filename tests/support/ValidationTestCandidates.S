/* Byte-loop candidates for the validation tests: a correct one, and variants that fault or write past their result on purpose. */
#include "platform/asm.h"

    .intel_syntax noprefix

/* Set by a test to let the fault-once variant fault on its next matching call. */
    .data
    .globl ValidationFaultArmed
    .hidden ValidationFaultArmed
    .type ValidationFaultArmed, @object
ValidationFaultArmed:
    .byte 0
    .size ValidationFaultArmed, 1

/* BYTE_LOOP: UpperCase one byte at a time, general-purpose registers only.
   1. An empty source (null, or Length <= 0) releases the result variable.
   2. Fault variants (fault_length > 0): a source of fault_length characters whose first byte is
      fault_byte runs an illegal instruction; with fault_once only while ValidationFaultArmed is
      set, which it clears first, so a second call on the same string succeeds.
   3. A unique result of the source's length is reused; any other result is sized by
      SetStringLength, which resizes a unique one or makes a new one and releases the old.
   4. Each byte a..z is converted by subtracting 0x20, every other byte is copied.
   5. Overrun variant: a one-character result also gets a zero at character position 3, two
      bytes past its terminator. */
.macro BYTE_LOOP name, fault_length=0, fault_byte=0, fault_once=0, overrun=0
ENTRY(\name)
    test    rdi, rdi
    jz      L(empty)
    mov     edx, [rdi - 4]
    test    edx, edx
    jle     L(empty)

.if \fault_length
    /* The chosen string faults, at most once while armed in the fault-once variant. */
    cmp     edx, \fault_length
    jne     L(no_fault)
    cmp     byte ptr [rdi], \fault_byte
    jne     L(no_fault)
.if \fault_once
    cmp     byte ptr [rip + ValidationFaultArmed], 0
    je      L(no_fault)
    mov     byte ptr [rip + ValidationFaultArmed], 0
.endif
    ud2
L(no_fault):
.endif

    /* rbx, r12 and r13 keep their values across the call; the stack is 16-byte aligned there. */
    PUSH_CFI rbx
    PUSH_CFI r12
    PUSH_CFI r13
    mov     rbx, rdi                /* source characters */
    mov     r12, rsi                /* the caller's result variable */
    mov     r13d, edx               /* L */

    /* Reuse a unique result of the same length; size any other. */
    mov     rax, [r12]
    test    rax, rax
    jz      L(size)
    cmp     dword ptr [rax - 8], 1
    jne     L(size)
    cmp     [rax - 4], r13d
    je      L(convert)
L(size):
    mov     rdi, r12
    mov     esi, r13d
    call    SetStringLength@PLT

L(convert):
    /* One byte per step: a..z lose their case bit, everything else is copied. */
    mov     rdi, [r12]
    xor     ecx, ecx
L(byte_loop):
    movzx   eax, byte ptr [rbx + rcx]
    lea     edx, [rax - 0x61]
    cmp     edx, 25
    ja      1f
    sub     eax, 0x20
1:  mov     [rdi + rcx], al
    inc     ecx
    cmp     ecx, r13d
    jb      L(byte_loop)

.if \overrun
    /* The deliberate overrun: position 3 of a one-character result. */
    cmp     r13d, 1
    jne     L(done)
    mov     byte ptr [rdi + 3], 0
L(done):
.endif

    POP_CFI r13
    POP_CFI r12
    POP_CFI rbx
    ret

L(empty):
    mov     rdi, rsi
    jmp     ReleaseString@PLT
END(\name)
.endm

BYTE_LOOP ValidationByteLoop
BYTE_LOOP ValidationFaultInTriples, fault_length=3, fault_byte=50
BYTE_LOOP ValidationFaultInSingles, fault_length=1, fault_byte=0x80
BYTE_LOOP ValidationFaultOnceInSingles, fault_length=1, fault_byte=0x80, fault_once=1
BYTE_LOOP ValidationOverrunByTwo, overrun=1

NO_EXEC_STACK
