// The edge of the Windows task module on x86-64 (the twin that runs under wine): its header, the
// trap stub, the read and write stubs, rt_call_main and the trailer. The task code between them is
// the same as in the Linux images and uses the System V calling convention; it never touches r15
// (built with -ffixed-r15), so r15 holds the host context while the task runs and the stubs reach
// the host through it: context word 1 host_trap_return, word 2 host_read_service (System V),
// word 3 host_write_service (System V). The image tool fills the header words and the CRC.

        .section .vosh.module_header, "a"
        .globl module_header
module_header:
        .ascii "VQM1"
        .zero 28

        .section .vosh.module_stubs, "ax"
        .globl module_trap_stub
        .globl rt_trap
        .hidden rt_trap
        .type module_trap_stub, @function
module_trap_stub:                 // every failed check of the task lands here, at any stack depth
rt_trap:
        jmp *8(%r15)
        .balign 8, 0xcc
        .size module_trap_stub, . - module_trap_stub

        .globl rt_read
        .hidden rt_read
        .type rt_read, @function
rt_read:                          // (fd, buffer, capacity, offset, count): the host's read service
        jmp *16(%r15)
        .balign 8, 0xcc
        .size rt_read, . - rt_read

        .globl rt_write
        .hidden rt_write
        .type rt_write, @function
rt_write:                         // (fd, buffer, capacity, offset, count): the host's write service
        jmp *24(%r15)
        .balign 8, 0xcc
        .size rt_write, . - rt_write

        .section .vosh.callmain, "ax"
        .globl rt_call_main
        .type rt_call_main, @function
// rdi: the host context. Keeps the caller's r15 and MXCSR, runs task_main on the task memory 72
// bytes into the context with MXCSR = 0x1F80 (round to nearest, no flush to zero, no
// denormals-are-zero, all exceptions masked) and r15 = context, restores both.
rt_call_main:
        push %r15
        sub $16, %rsp
        stmxcsr (%rsp)
        movl $0x1F80, 4(%rsp)
        ldmxcsr 4(%rsp)
        mov %rdi, %r15
        lea 72(%rdi), %rdi
        call task_main
        ldmxcsr (%rsp)
        add $16, %rsp
        pop %r15
        ret
        .size rt_call_main, . - rt_call_main

        .section .vosh.trailer, "a"
        .balign 4
        .globl module_trailer
module_trailer:
        .ascii "VSH1"
        .zero 4
