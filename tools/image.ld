/* One read+execute segment holding the whole image, in this order: headers, runtime routine table,
   runtime routines, trap message, task code and tables, rt_call_main, start table, entry (rt_start, then
   the self-check's CRC code and tables), trailer.
   Nothing writable may be linked in. */
ENTRY(rt_start)
PHDRS
{
  image PT_LOAD FILEHDR PHDRS FLAGS(5);
  stack PT_GNU_STACK FLAGS(6);
}
SECTIONS
{
  __image_start = 0;
  . = SIZEOF_HEADERS;
  .vosh.table : { KEEP(*(.vosh.table)) } :image
  .vosh.runtime : {
    *runtime/linux/*(.text .text.*)
    KEEP(*(.vosh.trapmsg))
    *runtime/linux/*(.rodata .rodata.*)
  } :image
  .text : { *(.text .text.*) } :image
  .rodata : { *(.rodata .rodata.* .srodata*) } :image
  .vosh.callmain : { KEEP(*(.vosh.callmain)) } :image
  .vosh.starttable : { KEEP(*(.vosh.starttable)) } :image
  .vosh.start : { KEEP(*(.vosh.start)) } :image
  .vosh.selfcheck : { KEEP(*(.vosh.selfcheck)) KEEP(*(.vosh.selfcheck.tables)) } :image
  .vosh.trailer ALIGN(16) : { KEEP(*(.vosh.trailer)) } :image
  __image_end = .;
  .writable ALIGN(8) : { *(.data .data.* .bss .bss.* COMMON .got .got.* .plt .plt.* .igot* .iplt* .data.rel.ro* .init_array* .fini_array* .tdata* .tbss* .dynamic .dynsym .dynstr .rela.dyn* .interp) } :image
  ASSERT(SIZEOF(.writable) == 0, "writable data, GOT or dynamic linking data in the image")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu.hash) *(.hash) *(.gnu.version*) }
}
