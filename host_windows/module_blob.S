// The task module embedded in the code section after the host routines, page-aligned: the module's
// code reaches its tables page-relatively (adrp on AArch64), as linked at address 0.
// host_module_call_main labels the module's rt_call_main inside the blob.
#include "task_module.h"

        .section .text$zmodule, "xr"
        .p2align 12
        .globl host_module
host_module:
        .incbin "task_module.bin", 0, VOSH_MODULE_CALL_MAIN_OFFSET
        .globl host_module_call_main
host_module_call_main:
        .incbin "task_module.bin", VOSH_MODULE_CALL_MAIN_OFFSET
