/* The task module of the Windows program: one read+execute block from address 0 that the host
   embeds as it stands. In this order: the module header, the trap stub and the service stubs, the
   task code and its tables, rt_call_main, the trailer. Nothing writable may be linked in. */
ENTRY(rt_call_main)
PHDRS
{
  module PT_LOAD FLAGS(5);
}
SECTIONS
{
  . = 0;
  .vosh.module_header : { KEEP(*(.vosh.module_header)) } :module
  .vosh.module_stubs : { KEEP(*(.vosh.module_stubs)) } :module
  ASSERT(ADDR(.vosh.module_stubs) == 32, "the trap stub must stand at module offset 32")
  .text : { *(.text .text.*) } :module
  .rodata : { *(.rodata .rodata.* .srodata*) } :module
  .vosh.callmain : { KEEP(*(.vosh.callmain)) } :module
  .vosh.trailer ALIGN(16) : { KEEP(*(.vosh.trailer)) } :module
  __module_end = .;
  .writable ALIGN(8) : { *(.data .data.* .bss .bss.* COMMON .got .got.* .plt .plt.* .igot* .iplt* .data.rel.ro* .init_array* .fini_array* .tdata* .tbss* .dynamic .dynsym .dynstr .rela.dyn* .interp) } :module
  ASSERT(SIZEOF(.writable) == 0, "writable data, GOT or dynamic linking data in the module")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu.hash) *(.hash) *(.gnu.version*) }
}
