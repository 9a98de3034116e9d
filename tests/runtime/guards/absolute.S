// Must be refused by the image tool: an absolute 64-bit address in read-only data.
        .section .rodata
        .globl absolute_word
absolute_word:
        .quad rt_trap
