// host_call_module and host_trap_return on Windows Arm64.
//
// host_call_module(x0 = context) -> w0: saves the host's callee-saved registers and floating-point
// control and status, checks the module's CRC (65 on a mismatch), fills context words 0-3, runs the
// module's rt_call_main with a 1 MiB task stack reserve below the saved state, and returns its
// result (2 when it is above 255). A trap in the task reaches host_trap_return through
// module_trap_stub with x28 = context at any stack depth; it returns 2 through the same end, which
// goes back to the stack position in context word 0 and restores everything.

        .text
        .balign 4
        .globl host_call_module
host_call_module:
        stp x29, x30, [sp, #-176]!
        mov x29, sp
        stp x19, x20, [sp, #16]
        stp x21, x22, [sp, #32]
        stp x23, x24, [sp, #48]
        stp x25, x26, [sp, #64]
        stp x27, x28, [sp, #80]
        stp d8, d9, [sp, #96]
        stp d10, d11, [sp, #112]
        stp d12, d13, [sp, #128]
        stp d14, d15, [sp, #144]
        mrs x9, fpcr
        mrs x10, fpsr
        stp x9, x10, [sp, #160]
        mov x19, x0                       // the context, kept across the module call
        bl host_module_intact
        cbz w0, 3f
        mov x9, sp
        str x9, [x19, #0]                 // word 0: the stack position to come back to
        adr x9, host_trap_return
        str x9, [x19, #8]
        adrp x9, host_read_service
        add x9, x9, :lo12:host_read_service
        str x9, [x19, #16]
        adrp x9, host_write_service
        add x9, x9, :lo12:host_write_service
        str x9, [x19, #24]
        sub sp, sp, #0x100000             // the task stack reserve
        mov x0, x19
        bl host_module_call_main
        cmp x0, #255
        b.ls 1f
        mov x0, #2
        b 1f

        .globl host_trap_return
host_trap_return:
        mov x19, x28                      // the module keeps the context in x28
        mov x0, #2
1:      ldr x9, [x19, #0]
        mov sp, x9
        stp xzr, xzr, [x19, #0]
        stp xzr, xzr, [x19, #16]
2:      ldp x9, x10, [sp, #160]
        msr fpcr, x9
        msr fpsr, x10
        isb
        ldp d14, d15, [sp, #144]
        ldp d12, d13, [sp, #128]
        ldp d10, d11, [sp, #112]
        ldp d8, d9, [sp, #96]
        ldp x27, x28, [sp, #80]
        ldp x25, x26, [sp, #64]
        ldp x23, x24, [sp, #48]
        ldp x21, x22, [sp, #32]
        ldp x19, x20, [sp, #16]
        ldp x29, x30, [sp], #176
        ret
3:      mov x0, #65                       // damaged module: nothing else has happened
        b 2b
