// The edge of the Windows task module on AArch64: its header, the trap stub, the read and write
// stubs, rt_call_main and the trailer. The task code between them is the same as in the Linux
// images. The task never touches x28 (built with -ffixed-x28) nor x18 (the Windows TEB), so x28
// holds the host context while the task runs and the stubs reach the host through it:
//   context word 1 host_trap_return, word 2 host_read_service, word 3 host_write_service.
// The image tool fills the header words and the CRC after linking.

        .section .vosh.module_header, "a"
        .globl module_header
module_header:
        .ascii "VQM1"
        .zero 28

        .section .vosh.module_stubs, "ax"
        .balign 4
        .globl module_trap_stub
        .globl rt_trap
        .hidden rt_trap
        .type module_trap_stub, %function
module_trap_stub:                 // every failed check of the task lands here, at any stack depth
rt_trap:
        ldr x16, [x28, #8]
        br x16
        .size module_trap_stub, . - module_trap_stub

        .globl rt_read
        .hidden rt_read
        .type rt_read, %function
rt_read:                          // (fd, buffer, capacity, offset, count): the host's read service
        ldr x16, [x28, #16]
        br x16
        .size rt_read, . - rt_read

        .globl rt_write
        .hidden rt_write
        .type rt_write, %function
rt_write:                         // (fd, buffer, capacity, offset, count): the host's write service
        ldr x16, [x28, #24]
        br x16
        .size rt_write, . - rt_write

        .section .vosh.callmain, "ax"
        .balign 4
        .globl rt_call_main
        .type rt_call_main, %function
// x0: the host context. Keeps the caller's x28 and floating-point control register, runs task_main
// on the task memory 72 bytes into the context with FPCR = 0 and x28 = context, restores both.
rt_call_main:
        mrs x9, fpcr
        stp x28, x30, [sp, #-32]!
        str x9, [sp, #16]
        msr fpcr, xzr
        isb
        mov x28, x0
        add x0, x0, #72
        bl task_main
        ldr x9, [sp, #16]
        msr fpcr, x9
        isb
        ldp x28, x30, [sp], #32
        ret
        .size rt_call_main, . - rt_call_main

        .section .vosh.trailer, "a"
        .balign 4
        .globl module_trailer
module_trailer:
        .ascii "VSH1"
        .zero 4
