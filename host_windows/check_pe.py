#!/usr/bin/env python3
"""Static check of a Windows program built around the task module.

Reads the PE with llvm-readobj and the linker map, and checks: the machine, the console subsystem,
the entry point host_start, the sections (code holding the host routines followed by the page-aligned
module; read-only data with the imports; zero-filled data without file bytes holding the input buffer,
the module memory and the output buffer), exactly the five kernel32 imports, stack reserve and commit
of 2 MiB, and the embedded module: byte for byte the built module, its header consistent with it and
its CRC-32C valid.

    check_pe.py [--readobj llvm-readobj-19] --machine arm64|amd64 --map PROGRAM.map --module task_module.bin PROGRAM

Prints each problem and exits 1 when there is any. `problems()` is the same check for the tests.
"""
import argparse
import re
import struct
import subprocess
import sys

IMPORTS = {"GetStdHandle", "ReadFile", "WriteFile", "GetLastError", "ExitProcess"}
MACHINES = {"arm64": "IMAGE_FILE_MACHINE_ARM64", "amd64": "IMAGE_FILE_MACHINE_AMD64"}
STACK_BYTES = 2 * 1024 * 1024
INPUT_BUFFER = 5308493
MODULE_MEMORY = 18978064
OUTPUT_BUFFER = 4194304
PAGE = 4096

SCN_CODE, SCN_DATA, SCN_BSS = 0x20, 0x40, 0x80
SCN_EXECUTE, SCN_READ, SCN_WRITE = 0x20000000, 0x40000000, 0x80000000


def _crc_table():
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ (0x82F63B78 if c & 1 else 0)
        table.append(c)
    return table


_TABLE = _crc_table()


def crc32c(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc = (crc >> 8) ^ _TABLE[(crc ^ b) & 0xFF]
    return crc ^ 0xFFFFFFFF


assert crc32c(b"123456789") == 0xE3069283


def read_pe(readobj, path):
    """The headers, sections and imports as llvm-readobj prints them."""
    text = subprocess.run([readobj, "--file-headers", "--sections", "--coff-imports", path], check=True,
                          capture_output=True, text=True).stdout
    fields, sections, imports = {}, [], {}
    block, current, dll = [], None, None
    for raw in text.splitlines():
        line = raw.strip()
        if line.endswith("{"):
            block.append(line[:-1].strip())
            if block[-1] == "Section":
                current = {}
                sections.append(current)
            continue
        if line == "}" or line == "]":
            if line == "}" and block:
                if block.pop() == "Section":
                    current = None
            continue
        m = re.match(r"Characteristics \[ \(0x([0-9A-Fa-f]+)\)$", line)
        if m and current is not None:
            current["Characteristics"] = int(m.group(1), 16)
            continue
        m = re.match(r"([A-Za-z]+): (.*)$", line)
        if not m:
            continue
        key, value = m.group(1), m.group(2)
        if current is not None:
            if key == "Name":
                current[key] = value.split()[0]
            elif key in ("VirtualSize", "VirtualAddress", "RawDataSize", "PointerToRawData"):
                current[key] = int(value, 0)
        elif block and block[-1] == "Import":
            if key == "Name":
                dll = value.lower()
                imports.setdefault(dll, [])
            elif key == "Symbol":
                imports[dll].append(value.split()[0])
        elif "Section" not in block and "Import" not in block:
            fields.setdefault(key, value)
    return fields, sections, imports


def map_symbols(path, names):
    """Addresses of the named symbols in an lld-link or GNU ld map file."""
    found = {}
    address = re.compile(r"^(0x)?[0-9A-Fa-f]{16}$")
    with open(path) as f:
        for line in f:
            tokens = line.split()
            for i, t in enumerate(tokens):
                if t in names and t not in found:
                    for j in (i + 1, i - 1):
                        if 0 <= j < len(tokens) and address.match(tokens[j]):
                            found[t] = int(tokens[j], 16)
                            break
    return found


def _number(fields, key):
    return int(fields.get(key, "-1").split()[0], 0)


def problems(exe, machine, map_path, module_path, readobj="llvm-readobj-19"):
    out = []
    fields, sections, imports = read_pe(readobj, exe)
    with open(exe, "rb") as f:
        image = f.read()
    with open(module_path, "rb") as f:
        module = f.read()

    if not fields.get("Machine", "").startswith(MACHINES[machine]):
        out.append("machine is %r, expected %s" % (fields.get("Machine"), MACHINES[machine]))
    if not fields.get("Subsystem", "").startswith("IMAGE_SUBSYSTEM_WINDOWS_CUI"):
        out.append("subsystem is %r, expected the console" % fields.get("Subsystem"))
    for key in ("SizeOfStackReserve", "SizeOfStackCommit"):
        if _number(fields, key) != STACK_BYTES:
            out.append("%s is %s, expected %d" % (key, fields.get(key), STACK_BYTES))
    for key in ("BaseRelocationTableSize", "DelayImportDescriptorSize", "TLSTableSize", "ExportTableSize"):
        if _number(fields, key) != 0:
            out.append("%s is %s, expected none" % (key, fields.get(key)))

    dlls = {k: sorted(v) for k, v in imports.items()}
    if list(dlls) != ["kernel32.dll"] or dlls["kernel32.dll"] != sorted(IMPORTS):
        out.append("imports are %r, expected exactly kernel32.dll: %s" % (dlls, ", ".join(sorted(IMPORTS))))

    base = _number(fields, "ImageBase")
    syms = map_symbols(map_path, {"host_start", "host_module", "host_module_call_main", "host_buffers"})
    for name in ("host_start", "host_module", "host_module_call_main", "host_buffers"):
        if name not in syms:
            out.append("symbol %s missing from the map" % name)
    if out:
        return out
    rva = {k: v - base for k, v in syms.items()}
    entry = _number(fields, "AddressOfEntryPoint")
    if entry != rva["host_start"]:
        out.append("entry point 0x%x is not host_start (0x%x)" % (entry, rva["host_start"]))

    def inside(s, at, size=1):
        return s["VirtualAddress"] <= at and at + size <= s["VirtualAddress"] + s["VirtualSize"]

    code = [s for s in sections if s.get("Characteristics", 0) & SCN_EXECUTE]
    zero = [s for s in sections if s.get("RawDataSize") == 0]
    rest = [s for s in sections if s not in code and s not in zero]
    if [s["VirtualAddress"] for s in sections] != sorted(s["VirtualAddress"] for s in sections):
        out.append("sections are not in address order")
    if machine == "arm64" and [s.get("Name") for s in sections] != [".text", ".rdata", ".data"]:
        out.append("sections are %r, expected .text, .rdata and the zero-filled .data"
                   % [s.get("Name") for s in sections])
    if len(code) != 1 or len(zero) != 1 or not rest:
        return out + ["expected one code section, one zero-filled section and read-only data, found %r"
                      % [s.get("Name") for s in sections]]
    code, zero = code[0], zero[0]
    if sections.index(code) != 0:
        out.append("the code section must come first")
    if code["Characteristics"] & SCN_WRITE:
        out.append("the code section is writable")
    for s in rest:
        if s["Characteristics"] & (SCN_EXECUTE | SCN_CODE):
            out.append("section %s holds code" % s.get("Name"))
        if machine == "arm64" and s["Characteristics"] & SCN_WRITE:
            out.append("section %s is writable" % s.get("Name"))
    imports_at = _number(fields, "ImportTableRVA")
    if not any(inside(s, imports_at, _number(fields, "ImportTableSize")) for s in rest):
        out.append("the import table is not in the read-only data")
    if not (zero["Characteristics"] & SCN_WRITE) or zero["Characteristics"] & SCN_EXECUTE:
        out.append("the zero-filled section is not plain writable data")
    buffers = INPUT_BUFFER + MODULE_MEMORY + OUTPUT_BUFFER
    if not inside(zero, rva["host_buffers"], buffers):
        out.append("the buffers (%d bytes at 0x%x) are not in the zero-filled section" % (buffers, rva["host_buffers"]))
    if rva["host_buffers"] % PAGE:
        out.append("the buffers are not page-aligned")

    at = rva["host_module"]
    if at % PAGE:
        out.append("the module at 0x%x is not page-aligned" % at)
    if not inside(code, at, len(module)):
        return out + ["the module is not inside the code section"]
    if not inside(code, entry) or entry >= at:
        out.append("the host routines do not come before the module")
    if machine == "arm64" and at + len(module) != code["VirtualAddress"] + code["VirtualSize"]:
        out.append("the module is not at the end of the code section")
    if code["RawDataSize"] < at + len(module) - code["VirtualAddress"]:
        return out + ["the module is beyond the code section's file bytes"]
    offset = code["PointerToRawData"] + at - code["VirtualAddress"]
    embedded = image[offset:offset + len(module)]
    if embedded != module:
        out.append("the embedded module differs from %s" % module_path)
    magic, _, memory, call_main, size, zero20, _, zero28 = struct.unpack_from("<4s7I", embedded)
    if magic != b"VQM1":
        out.append("module header magic %r" % magic)
    if memory != MODULE_MEMORY:
        out.append("module header memory size %d, expected %d" % (memory, MODULE_MEMORY))
    if call_main != rva["host_module_call_main"] - at or call_main % 4:
        out.append("module header rt_call_main offset %d, the host calls %d" % (call_main, rva["host_module_call_main"] - at))
    if size != len(embedded):
        out.append("module header size %d, the module has %d bytes" % (size, len(embedded)))
    if zero20 or zero28:
        out.append("module header reserved words are not 0")
    if embedded[-8:-4] != b"VSH1":
        out.append("module trailer magic %r" % embedded[-8:-4])
    stored = struct.unpack_from("<I", embedded, len(embedded) - 4)[0]
    if crc32c(embedded[:-4]) != stored:
        out.append("module CRC-32C 0x%08x does not match the stored 0x%08x" % (crc32c(embedded[:-4]), stored))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--readobj", default="llvm-readobj-19")
    ap.add_argument("--machine", choices=sorted(MACHINES), required=True)
    ap.add_argument("--map", required=True)
    ap.add_argument("--module", required=True)
    ap.add_argument("program")
    a = ap.parse_args()
    found = problems(a.program, a.machine, a.map, a.module, a.readobj)
    for p in found:
        print("check_pe: %s: %s" % (a.program, p), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
