/*
 * Reads a whole ELF file into memory and answers questions about it by casting places in that
 * buffer to the ELF structures, without building separate objects. load_elf has to succeed before
 * the accessors are used, since they follow the header's offsets as they stand. The pointers they
 * return point into bytes and go stale if that vector reallocates. The relocation check at the end
 * needs no loaded file.
 */
#include "tools/imagetool/elf_file.h"

#include <stdio.h>
#include <string.h>

const Elf64_Phdr* ElfFile::program(int i) const {
  return reinterpret_cast<const Elf64_Phdr*>(bytes.data() + header()->e_phoff + uint64_t(i) * sizeof(Elf64_Phdr));
}

const Elf64_Shdr* ElfFile::section(int i) const {
  return reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header()->e_shoff + uint64_t(i) * sizeof(Elf64_Shdr));
}

std::string ElfFile::section_name(const Elf64_Shdr* s) const {
  // e_shstrndx selects the section holding the names; sh_name is a byte offset into its data, and
  // the name runs up to the next NUL.
  const Elf64_Shdr* names = section(header()->e_shstrndx);
  return std::string(reinterpret_cast<const char*>(bytes.data() + names->sh_offset + s->sh_name));
}

bool ElfFile::symbol(const std::string& name, uint64_t* value) const {
  for (int i = 0; i < section_count(); i++) {
    const Elf64_Shdr* s = section(i);
    if (s->sh_type != SHT_SYMTAB) continue;
    // sh_link of a symbol table is the index of the string table that its st_name offsets refer
    // to.
    const Elf64_Shdr* strings = section(int(s->sh_link));
    uint64_t n = s->sh_size / sizeof(Elf64_Sym);
    for (uint64_t k = 0; k < n; k++) {
      const Elf64_Sym* sym = reinterpret_cast<const Elf64_Sym*>(bytes.data() + s->sh_offset + k * sizeof(Elf64_Sym));
      const char* sname = reinterpret_cast<const char*>(bytes.data() + strings->sh_offset + sym->st_name);
      // The first match in table order wins, and *value stays untouched when nothing matches.
      if (name == sname) {
        *value = sym->st_value;
        return true;
      }
    }
  }
  return false;
}

std::string load_elf(const std::string& path, ElfFile* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "cannot open " + path;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->bytes.insert(out->bytes.end(), buf, buf + n);
  fclose(f);
  const std::vector<uint8_t>& b = out->bytes;
  // The size test comes first so that memcmp and the header fields read below stay within the
  // buffer.
  if (b.size() < sizeof(Elf64_Ehdr) || memcmp(b.data(), ELFMAG, SELFMAG) != 0) return "not an ELF file";
  const Elf64_Ehdr* h = out->header();
  if (h->e_ident[EI_CLASS] != ELFCLASS64 || h->e_ident[EI_DATA] != ELFDATA2LSB) return "not ELF64 little-endian";
  // For example, two 56-byte entries at offset 64 end at 176, so the file needs at least 176
  // bytes.
  if (h->e_phoff + uint64_t(h->e_phnum) * sizeof(Elf64_Phdr) > b.size()) return "program headers outside the file";
  if (h->e_shoff + uint64_t(h->e_shnum) * sizeof(Elf64_Shdr) > b.size()) return "section headers outside the file";
  if (h->e_shnum == 0) return "no section headers (link the program with them)";
  return "";
}

bool relocation_is_position_relative(uint16_t machine, uint32_t type) {
  if (machine == EM_AARCH64) {
    switch (type) {
      case R_AARCH64_NONE:
      case R_AARCH64_PREL64:
      case R_AARCH64_PREL32:
      case R_AARCH64_PREL16:
      case R_AARCH64_LD_PREL_LO19:
      case R_AARCH64_ADR_PREL_LO21:
      // ADRP encodes a distance in 4 KiB pages, which stays the same only when the image moves by
      // whole pages.
      case R_AARCH64_ADR_PREL_PG_HI21:
      case R_AARCH64_ADR_PREL_PG_HI21_NC:
      case R_AARCH64_ADD_ABS_LO12_NC:  // page offset beside ADRP: independent of a page-aligned base
      case R_AARCH64_LDST8_ABS_LO12_NC:
      case R_AARCH64_LDST16_ABS_LO12_NC:
      case R_AARCH64_LDST32_ABS_LO12_NC:
      case R_AARCH64_LDST64_ABS_LO12_NC:
      case R_AARCH64_LDST128_ABS_LO12_NC:
      case R_AARCH64_TSTBR14:
      case R_AARCH64_CONDBR19:
      case R_AARCH64_JUMP26:
      case R_AARCH64_CALL26:
        return true;
      default:
        return false;
    }
  }
  if (machine == EM_X86_64) {
    switch (type) {
      case R_X86_64_NONE:
      case R_X86_64_PC8:
      case R_X86_64_PC16:
      case R_X86_64_PC32:
      case R_X86_64_PC64:
      case R_X86_64_PLT32:
        return true;
      default:
        return false;
    }
  }
  // Types not listed above and other machines count as position-dependent, so support has to be
  // added explicitly.
  return false;
}
