// host_call_module and host_trap_return on Windows x86-64 (the twin that runs under wine).
//
// host_call_module(rcx = context) -> eax, called with the Windows convention: saves every register
// that convention preserves (rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15) with MXCSR and the x87
// control word, checks the module's CRC (65 on a mismatch), fills context words 0-3, runs the
// module's rt_call_main (System V: rdi = context) with a 1 MiB task stack reserve below the saved
// state, and returns its result (2 when it is above 255). A trap in the task reaches
// host_trap_return through module_trap_stub with r15 = context at any stack depth; it returns 2
// through the same end, which goes back to the stack position in context word 0 and restores
// everything.

        .text
        .globl host_call_module
host_call_module:
        push %rbp
        push %rbx
        push %rdi
        push %rsi
        push %r12
        push %r13
        push %r14
        push %r15
        sub $200, %rsp                    // 32 bytes of home space, xmm6-15, MXCSR, x87 control word
        movaps %xmm6, 32(%rsp)
        movaps %xmm7, 48(%rsp)
        movaps %xmm8, 64(%rsp)
        movaps %xmm9, 80(%rsp)
        movaps %xmm10, 96(%rsp)
        movaps %xmm11, 112(%rsp)
        movaps %xmm12, 128(%rsp)
        movaps %xmm13, 144(%rsp)
        movaps %xmm14, 160(%rsp)
        movaps %xmm15, 176(%rsp)
        stmxcsr 192(%rsp)
        fnstcw 196(%rsp)
        mov %rcx, %rbx                    // the context, kept across the module call
        call host_module_intact
        test %eax, %eax
        jz 3f
        mov %rsp, 0(%rbx)                 // word 0: the stack position to come back to
        lea host_trap_return(%rip), %rax
        mov %rax, 8(%rbx)
        lea host_read_service(%rip), %rax
        mov %rax, 16(%rbx)
        lea host_write_service(%rip), %rax
        mov %rax, 24(%rbx)
        sub $0x100000, %rsp               // the task stack reserve
        mov %rbx, %rdi
        call host_module_call_main
        cmp $255, %rax
        jbe 1f
        mov $2, %eax
        jmp 1f

        .globl host_trap_return
host_trap_return:
        mov %r15, %rbx                    // the module keeps the context in r15
        mov $2, %eax
1:      mov 0(%rbx), %rsp
        movq $0, 0(%rbx)
        movq $0, 8(%rbx)
        movq $0, 16(%rbx)
        movq $0, 24(%rbx)
2:      ldmxcsr 192(%rsp)
        fldcw 196(%rsp)
        movaps 32(%rsp), %xmm6
        movaps 48(%rsp), %xmm7
        movaps 64(%rsp), %xmm8
        movaps 80(%rsp), %xmm9
        movaps 96(%rsp), %xmm10
        movaps 112(%rsp), %xmm11
        movaps 128(%rsp), %xmm12
        movaps 144(%rsp), %xmm13
        movaps 160(%rsp), %xmm14
        movaps 176(%rsp), %xmm15
        add $200, %rsp
        pop %r15
        pop %r14
        pop %r13
        pop %r12
        pop %rsi
        pop %rdi
        pop %rbx
        pop %rbp
        ret
3:      mov $65, %eax                     // damaged module: nothing else has happened
        jmp 2b
