// Turns a linked Linux program into the final image: checks the layout (one read+execute segment
// mapping the whole file, a stack marker, the tables where the entry expects them, nothing writable,
// only position-relative relocations), fills the routine and start tables, cuts the file at the end
// of the segment, drops the section headers, marks it ET_DYN and writes the CRC-32C into the trailer.
//
//   imagetool image INPUT.elf OUTPUT MEMORY_BYTES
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "image") == 0) return make_image(argv[2], argv[3], strtoull(argv[4], 0, 10));
  fprintf(stderr, "usage: imagetool image INPUT.elf OUTPUT MEMORY_BYTES\n");
  return 2;
}
