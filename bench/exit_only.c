/* A process that starts and exits at once: statically linked, no C library, one exit system call
 * (x86-64). bench/compare.py times it beside a 1 x 1 frame, so that the renderer's fixed cost can be
 * told apart from what every process pays for exec and exit. */
void _start(void) { __asm__ volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall"); }
