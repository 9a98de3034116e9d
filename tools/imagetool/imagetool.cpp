// Turns a linked Linux program into the final image: checks the layout (one read+execute segment
// mapping the whole file, a stack marker, the tables where the entry expects them, nothing writable,
// only position-relative relocations), fills the routine and start tables, cuts the file at the end
// of the segment, drops the section headers, marks it ET_DYN and writes the CRC-32C into the trailer.
// In module mode it cuts the Windows task module out of its linked file instead (same audit), fills
// the module header, writes the CRC and a C header telling the host where rt_call_main is.
//
//   imagetool image INPUT.elf OUTPUT MEMORY_BYTES
//   imagetool module INPUT.elf OUTPUT.bin OUTPUT.h MEMORY_BYTES
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "runtime/crc32c.h"
#include "tools/imagetool/elf_file.h"

namespace {

int fail(const std::string& what) {
  fprintf(stderr, "imagetool: %s\n", what.c_str());
  return 1;
}

void put_u32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// Every relocation kept by --emit-relocs in an allocated section must be position-relative.
std::string check_relocations(const ElfFile& elf) {
  for (int i = 0; i < elf.section_count(); i++) {
    const Elf64_Shdr* s = elf.section(i);
    if (s->sh_type == SHT_REL) return "REL relocations in " + elf.section_name(s);
    if (s->sh_type != SHT_RELA) continue;
    const Elf64_Shdr* target = elf.section(int(s->sh_info));
    if (!(target->sh_flags & SHF_ALLOC)) continue;
    uint64_t n = s->sh_size / sizeof(Elf64_Rela);
    for (uint64_t k = 0; k < n; k++) {
      const Elf64_Rela* r = reinterpret_cast<const Elf64_Rela*>(elf.bytes.data() + s->sh_offset + k * sizeof(Elf64_Rela));
      uint32_t type = uint32_t(ELF64_R_TYPE(r->r_info));
      if (!relocation_is_position_relative(elf.header()->e_machine, type)) {
        char text[160];
        snprintf(text, sizeof text, "relocation type %u at 0x%llx in %s is not position-relative", type,
                 (unsigned long long)r->r_offset, elf.section_name(target).c_str());
        return text;
      }
    }
  }
  return "";
}

// Allocated sections must lie inside the segment and hold no writable or zero-fill data.
std::string check_sections(const ElfFile& elf, uint64_t segment_size) {
  for (int i = 0; i < elf.section_count(); i++) {
    const Elf64_Shdr* s = elf.section(i);
    if (!(s->sh_flags & SHF_ALLOC) || s->sh_size == 0) continue;
    std::string name = elf.section_name(s);
    if (s->sh_flags & SHF_WRITE) return "writable section " + name;
    if (s->sh_type == SHT_NOBITS) return "zero-fill section " + name;
    if (s->sh_type == SHT_DYNAMIC || name == ".interp" || name.compare(0, 4, ".got") == 0)
      return "dynamic linking section " + name;
    if (s->sh_addr + s->sh_size > segment_size || s->sh_offset != s->sh_addr)
      return "section " + name + " outside the loaded segment";
  }
  return "";
}

int make_image(const char* input, const char* output, uint64_t memory_bytes) {
  ElfFile elf;
  std::string error = load_elf(input, &elf);
  if (!error.empty()) return fail(error);
  const Elf64_Ehdr* h = elf.header();
  if (h->e_machine != EM_AARCH64 && h->e_machine != EM_X86_64) return fail("unexpected machine");
  if (h->e_phnum != 2) return fail("expected exactly two program headers");
  const Elf64_Phdr* load = elf.program(0);
  const Elf64_Phdr* stack = elf.program(1);
  if (load->p_type != PT_LOAD || load->p_offset != 0 || load->p_vaddr != 0 || load->p_flags != (PF_R | PF_X))
    return fail("first program header is not a read+execute segment from offset 0");
  if (load->p_filesz != load->p_memsz) return fail("segment file size differs from memory size");
  if (stack->p_type != PT_GNU_STACK || stack->p_flags != (PF_R | PF_W)) return fail("no non-executable stack marker");
  uint64_t size = load->p_filesz;
  if (size > elf.bytes.size()) return fail("segment beyond the file");
  error = check_sections(elf, size);
  if (!error.empty()) return fail(error);
  error = check_relocations(elf);
  if (!error.empty()) return fail(error);

  // Layout: the order of the image's parts, by their first symbols.
  const char* order[] = {"rt_routine_table", "rt_arg_count", "rt_trap_message", "task_main",
                         "rt_call_main",     "rt_start_table", "rt_start",   "rt_image_trailer"};
  uint64_t at[8];
  for (int i = 0; i < 8; i++)
    if (!elf.symbol(order[i], &at[i])) return fail(std::string("missing symbol ") + order[i]);
  for (int i = 1; i < 8; i++)
    if (at[i] <= at[i - 1]) return fail(std::string(order[i]) + " is not after " + order[i - 1]);
  uint64_t headers = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
  if (at[0] != headers) return fail("routine table does not follow the program headers");
  if (at[5] + 16 != at[6]) return fail("start table does not stand right in front of rt_start");
  if (h->e_entry != at[6]) return fail("entry point is not rt_start");
  if (at[7] + 8 != size) return fail("trailer is not the end of the segment");

  std::vector<uint8_t> image(elf.bytes.begin(), elf.bytes.begin() + long(size));
  if (memcmp(image.data() + at[7], "VSH1", 4) != 0) return fail("trailer magic missing");

  // The runtime routine table: offsets from the table's own start.
  const char* routines[] = {"rt_arg_count", "rt_arg_copy",  "rt_open_read",  "rt_read",          "rt_write",
                            "rt_close",     "rt_print_i64", "rt_print_byte", "rt_ignore_sigpipe"};
  for (int i = 0; i < 9; i++) {
    uint64_t v;
    if (!elf.symbol(routines[i], &v)) return fail(std::string("missing routine ") + routines[i]);
    put_u32(image, at[0] + 4 * uint64_t(i), uint32_t(v - at[0]));
  }
  // The start table: memory size and three offsets from the image start.
  uint64_t call_main, ignore_sigpipe, trap;
  if (!elf.symbol("rt_ignore_sigpipe", &ignore_sigpipe) || !elf.symbol("rt_trap", &trap) ||
      !elf.symbol("rt_call_main", &call_main))
    return fail("missing start routines");
  put_u32(image, at[5], uint32_t(memory_bytes));
  put_u32(image, at[5] + 4, uint32_t(call_main));
  put_u32(image, at[5] + 8, uint32_t(ignore_sigpipe));
  put_u32(image, at[5] + 12, uint32_t(trap));

  Elf64_Ehdr* out = reinterpret_cast<Elf64_Ehdr*>(image.data());
  out->e_type = ET_DYN;
  out->e_shoff = 0;
  out->e_shnum = 0;
  out->e_shstrndx = 0;
  out->e_shentsize = 0;
  put_u32(image, size - 4, crc32c(image.data(), size - 4));

  FILE* f = fopen(output, "wb");
  if (!f || fwrite(image.data(), 1, image.size(), f) != image.size() || fclose(f) != 0)
    return fail(std::string("cannot write ") + output);
  return 0;
}


// The number of function symbols defined in the module (recorded in its header).
uint32_t count_functions(const ElfFile& elf) {
  uint32_t n = 0;
  for (int i = 0; i < elf.section_count(); i++) {
    const Elf64_Shdr* s = elf.section(i);
    if (s->sh_type != SHT_SYMTAB) continue;
    for (uint64_t k = 0; k < s->sh_size / sizeof(Elf64_Sym); k++) {
      const Elf64_Sym* sym = reinterpret_cast<const Elf64_Sym*>(elf.bytes.data() + s->sh_offset + k * sizeof(Elf64_Sym));
      if (ELF64_ST_TYPE(sym->st_info) == STT_FUNC && sym->st_shndx != SHN_UNDEF) n++;
    }
  }
  return n;
}

// The Windows task module: one read+execute segment linked at address 0 (module.ld) holding, in
// order, the 32-byte header, the trap stub at offset 32, the task code and tables, rt_call_main and
// the trailer. Its bytes are embedded into the host's code section at any page-aligned address.
int make_module(const char* input, const char* output, const char* header_path, uint64_t memory_bytes) {
  ElfFile elf;
  std::string error = load_elf(input, &elf);
  if (!error.empty()) return fail(error);
  const Elf64_Ehdr* h = elf.header();
  if (h->e_machine != EM_AARCH64 && h->e_machine != EM_X86_64) return fail("unexpected machine");
  if (h->e_phnum != 1) return fail("expected exactly one program header");
  const Elf64_Phdr* load = elf.program(0);
  if (load->p_type != PT_LOAD || load->p_vaddr != 0 || load->p_flags != (PF_R | PF_X))
    return fail("the program header is not a read+execute segment at address 0");
  if (load->p_filesz != load->p_memsz) return fail("segment file size differs from memory size");
  uint64_t size = load->p_filesz;
  if (load->p_offset + size > elf.bytes.size()) return fail("segment beyond the file");
  for (int i = 0; i < elf.section_count(); i++) {
    const Elf64_Shdr* s = elf.section(i);
    if (!(s->sh_flags & SHF_ALLOC) || s->sh_size == 0) continue;
    std::string name = elf.section_name(s);
    if (s->sh_flags & SHF_WRITE) return fail("writable section " + name);
    if (s->sh_type == SHT_NOBITS) return fail("zero-fill section " + name);
    if (s->sh_type == SHT_DYNAMIC || name.compare(0, 4, ".got") == 0) return fail("dynamic linking section " + name);
    if (s->sh_addr + s->sh_size > size || s->sh_offset != load->p_offset + s->sh_addr)
      return fail("section " + name + " outside the module segment");
  }
  error = check_relocations(elf);
  if (!error.empty()) return fail(error);

  const char* order[] = {"module_header", "module_trap_stub", "rt_read", "rt_write", "task_main",
                         "rt_call_main",  "module_trailer"};
  uint64_t at[7];
  for (int i = 0; i < 7; i++)
    if (!elf.symbol(order[i], &at[i])) return fail(std::string("missing symbol ") + order[i]);
  for (int i = 1; i < 7; i++)
    if (at[i] <= at[i - 1]) return fail(std::string(order[i]) + " is not after " + order[i - 1]);
  uint64_t trap;
  if (!elf.symbol("rt_trap", &trap) || trap != at[1]) return fail("rt_trap is not the trap stub");
  if (at[0] != 0 || at[1] != 32) return fail("header at 0 and trap stub at 32 expected");
  if (at[6] + 8 != size) return fail("trailer is not the end of the module");
  if (size > 0xFFFFFFFFu || memory_bytes > 0xFFFFFFFFu) return fail("module too large for its header");

  std::vector<uint8_t> module(elf.bytes.begin() + long(load->p_offset), elf.bytes.begin() + long(load->p_offset + size));
  if (memcmp(module.data(), "VQM1", 4) != 0) return fail("module header magic missing");
  if (memcmp(module.data() + at[6], "VSH1", 4) != 0) return fail("trailer magic missing");
  uint64_t tables = 0;
  for (int i = 0; i < elf.section_count(); i++)
    if (elf.section_name(elf.section(i)) == ".rodata") tables = elf.section(i)->sh_size;

  put_u32(module, 4, count_functions(elf));
  put_u32(module, 8, uint32_t(memory_bytes));
  put_u32(module, 12, uint32_t(at[5]));
  put_u32(module, 16, uint32_t(size));
  put_u32(module, 20, 0);
  put_u32(module, 24, uint32_t(tables));
  put_u32(module, 28, 0);
  put_u32(module, size - 4, crc32c(module.data(), size - 4));

  FILE* f = fopen(output, "wb");
  if (!f || fwrite(module.data(), 1, module.size(), f) != module.size() || fclose(f) != 0)
    return fail(std::string("cannot write ") + output);
  f = fopen(header_path, "w");
  if (!f) return fail(std::string("cannot write ") + header_path);
  fprintf(f,
          "// Generated by imagetool from the linked task module: what the host needs to know about it.\n"
          "#ifndef VOSH_TASK_MODULE_H\n#define VOSH_TASK_MODULE_H\n"
          "#define VOSH_MODULE_CALL_MAIN_OFFSET %llu\n"
          "#define VOSH_MODULE_CRC_LENGTH %llu\n"
          "#define VOSH_MODULE_BYTES %llu\n"
          "#define VOSH_MODULE_MEMORY_BYTES %llu\n"
          "#endif\n",
          (unsigned long long)at[5], (unsigned long long)(size - 4), (unsigned long long)size,
          (unsigned long long)memory_bytes);
  if (fclose(f) != 0) return fail(std::string("cannot write ") + header_path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "image") == 0) return make_image(argv[2], argv[3], strtoull(argv[4], 0, 10));
  if (argc == 6 && strcmp(argv[1], "module") == 0)
    return make_module(argv[2], argv[3], argv[4], strtoull(argv[5], 0, 10));
  fprintf(stderr,
          "usage: imagetool image INPUT.elf OUTPUT MEMORY_BYTES\n"
          "       imagetool module INPUT.elf OUTPUT.bin OUTPUT.h MEMORY_BYTES\n");
  return 2;
}
