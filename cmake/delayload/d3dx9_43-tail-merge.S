/* The common step of every delay-loaded D3DX call on its first use, in place
 * of the one dlltool writes, which keeps rcx, rdx, r8 and r9 but not
 * xmm0-xmm3: the loader's helper is free to change them, and D3DX takes
 * floats in them (D3DXMatrixRotationY's angle, the projection's field of
 * view), so the first call of such a function would get what the helper left.
 * rax holds the address of the function's import slot; the helper fills it
 * and returns the function, which is then entered with the caller's
 * arguments. */
    .text
    .globl __tailMerge_libd3dx9_43_a
    .def __tailMerge_libd3dx9_43_a; .scl 2; .type 32; .endef
    .seh_proc __tailMerge_libd3dx9_43_a
__tailMerge_libd3dx9_43_a:
    /* Entered by a jump from a call: rsp is 8 off a 16-byte boundary, and
     * 0xa8 bytes make it whole for the call below (shadow space, four
     * registers, four 16-byte registers). */
    subq $0xa8, %rsp
    .seh_stackalloc 0xa8
    .seh_endprologue
    movq %rcx, 0x20(%rsp)
    movq %rdx, 0x28(%rsp)
    movq %r8, 0x30(%rsp)
    movq %r9, 0x38(%rsp)
    movdqa %xmm0, 0x40(%rsp)
    movdqa %xmm1, 0x50(%rsp)
    movdqa %xmm2, 0x60(%rsp)
    movdqa %xmm3, 0x70(%rsp)
    movq %rax, %rdx
    leaq __DELAY_IMPORT_DESCRIPTOR_libd3dx9_43_a(%rip), %rcx
    call __delayLoadHelper2
    movdqa 0x70(%rsp), %xmm3
    movdqa 0x60(%rsp), %xmm2
    movdqa 0x50(%rsp), %xmm1
    movdqa 0x40(%rsp), %xmm0
    movq 0x38(%rsp), %r9
    movq 0x30(%rsp), %r8
    movq 0x28(%rsp), %rdx
    movq 0x20(%rsp), %rcx
    addq $0xa8, %rsp
    jmp *%rax
    .seh_endproc
