// Process entry of the Linux images on x86-64: self-check, stack, SIGPIPE, linear memory, main, exit.
// The build tool fills the two tables from the linked image's symbols before it writes the CRC.

        .section .vosh.table, "a"
        .balign 4
        .globl rt_routine_table
rt_routine_table:                 // nine offsets from this table: filled by the image tool
        .zero 36

        .section .vosh.callmain, "ax"
        .globl rt_call_main
        .type rt_call_main, @function
// rdi: linear memory base. Runs task_main with MXCSR at its cleared value (round to nearest, no
// flush to zero, no denormals-are-zero, all exceptions masked).
rt_call_main:
        sub $24, %rsp
        stmxcsr (%rsp)
        movl $0x1F80, 8(%rsp)
        ldmxcsr 8(%rsp)
        call task_main
        ldmxcsr (%rsp)
        add $24, %rsp
        ret
        .size rt_call_main, . - rt_call_main

        .section .vosh.starttable, "a"
        .balign 4
        .globl rt_start_table
rt_start_table:                   // memory size, rt_call_main, rt_ignore_sigpipe, rt_trap
        .zero 16

        .section .vosh.start, "ax"
        .globl rt_start
        .type rt_start, @function
rt_start:
        // Self-check: CRC-32C over the image up to and including the trailer magic.
        lea __image_start(%rip), %rbx
        mov %rbx, %rdi
        lea rt_image_crc(%rip), %rsi
        call rt_self_check_crc
        lea rt_image_crc(%rip), %rsi
        cmp (%rsi), %eax
        je 4f
        mov $65, %edi
        mov $60, %eax
        syscall
        ud2
4:      // The process's stack pointer is the argument area and the top of the task stack: 1 MiB is
        // reserved for the task stack, and the native stack below it serves everything from here on.
        mov %rsp, %r15
        sub $0x100000, %rsp
        lea rt_start_table(%rip), %r12
        mov 8(%r12), %eax
        add %rbx, %rax
        call *%rax                // rt_ignore_sigpipe
        test %rax, %rax
        js 5f
        xor %edi, %edi
        mov (%r12), %esi
        mov $3, %edx              // PROT_READ | PROT_WRITE
        mov $0x22, %r10d          // MAP_PRIVATE | MAP_ANONYMOUS
        mov $-1, %r8
        xor %r9d, %r9d
        mov $9, %eax
        syscall
        test %rax, %rax
        js 5f
        mov %rax, %rdi
        mov 4(%r12), %eax
        add %rbx, %rax
        call *%rax                // rt_call_main(linear memory)
        cmp $255, %rax
        ja 5f
        mov %eax, %edi
        mov $60, %eax
        syscall
        ud2
5:      mov 12(%r12), %eax
        add %rbx, %rax
        jmp *%rax                 // rt_trap
        .size rt_start, . - rt_start

        .section .vosh.trailer, "a"
        .balign 4
        .globl rt_image_trailer
rt_image_trailer:
        .ascii "VSH1"
rt_image_crc:
        .zero 4
