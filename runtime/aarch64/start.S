// Process entry of the Linux images on AArch64: self-check, stack, SIGPIPE, linear memory, main, exit.
// The build tool fills the two tables from the linked image's symbols before it writes the CRC.

        .section .vosh.table, "a"
        .balign 4
        .globl rt_routine_table
rt_routine_table:                 // nine offsets from this table: filled by the image tool
        .zero 36

        .section .vosh.callmain, "ax"
        .balign 4
        .globl rt_call_main
        .type rt_call_main, %function
// x0: linear memory base. Runs task_main under the cleared floating-point control register.
rt_call_main:
        mrs x9, fpcr
        stp x9, x30, [sp, #-16]!
        msr fpcr, xzr
        isb
        bl task_main
        ldp x9, x30, [sp], #16
        msr fpcr, x9
        isb
        ret
        .size rt_call_main, . - rt_call_main

        .section .vosh.starttable, "a"
        .balign 4
        .globl rt_start_table
rt_start_table:                   // memory size, rt_call_main, rt_ignore_sigpipe, rt_trap
        .zero 16

        .section .vosh.start, "ax"
        .balign 4
        .globl rt_start
        .type rt_start, %function
rt_start:
        // Self-check: CRC-32C over the image up to and including the trailer magic.
        adrp x20, __image_start
        add x20, x20, :lo12:__image_start
        mov x0, x20
        adr x1, rt_image_crc
        bl rt_self_check_crc
        adr x1, rt_image_crc
        ldr w5, [x1]
        cmp w0, w5
        b.eq 4f
        mov x0, #65
        mov x8, #93
        svc #0
        brk #0
4:      // The process's stack pointer is the argument area and the top of the task stack: 1 MiB is
        // reserved for the task stack, and the native stack below it serves everything from here on.
        mov x28, sp
        sub sp, sp, #0x100, lsl #12
        adr x19, rt_start_table
        ldr w9, [x19, #8]
        add x9, x20, x9
        blr x9                    // rt_ignore_sigpipe
        tbnz x0, #63, 5f
        mov x0, #0
        ldr w1, [x19]
        mov x2, #3                // PROT_READ | PROT_WRITE
        mov x3, #0x22             // MAP_PRIVATE | MAP_ANONYMOUS
        mov x4, #-1
        mov x5, #0
        mov x8, #222
        svc #0
        tbnz x0, #63, 5f
        ldr w9, [x19, #4]
        add x9, x20, x9
        blr x9                    // rt_call_main(linear memory)
        cmp x0, #255
        b.hi 5f
        mov x8, #93
        svc #0
        brk #0
5:      ldr w9, [x19, #12]
        add x9, x20, x9
        br x9                     // rt_trap
        .size rt_start, . - rt_start

        .section .vosh.trailer, "a"
        .balign 4
        .globl rt_image_trailer
rt_image_trailer:
        .ascii "VSH1"
rt_image_crc:
        .zero 4
