// A read-only view of a linked ELF64 little-endian file: headers, sections, symbols, relocations.
#pragma once
#include <elf.h>
#include <stdint.h>
#include <string>
#include <vector>

struct ElfFile {
  std::vector<uint8_t> bytes;
  const Elf64_Ehdr* header() const { return reinterpret_cast<const Elf64_Ehdr*>(bytes.data()); }
  const Elf64_Phdr* program(int i) const;
  const Elf64_Shdr* section(int i) const;
  int section_count() const { return header()->e_shnum; }
  std::string section_name(const Elf64_Shdr* s) const;
  // The value of a symbol (local or global) by name; false when it is missing.
  bool symbol(const std::string& name, uint64_t* value) const;
};

// Loads and sanity-checks the file; the error text is empty on success.
std::string load_elf(const std::string& path, ElfFile* out);

// True when a relocation type only makes a position-relative reference (the image may be loaded at
// any page-aligned address).
bool relocation_is_position_relative(uint16_t machine, uint32_t type);
