"""The Windows program: the static checks of the Arm64 PE (render_win.exe), and under wine its x86-64
twin (render_win_x64.exe) against the Linux small-profile programs, with a probe twin whose module
exercises the host's services, context, trap return and exit statuses.

Wine runs in a throw-away prefix under the build tree, quietly, and its server is stopped at the end.
"""
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from e2e import ROOT, Runner, main, temp_file, words
from runner import Program

sys.path.insert(0, os.path.join(ROOT, "host_windows"))
import check_pe  # noqa: E402
import wine  # noqa: E402

BUILD = os.environ.get("VOSH_BUILD") or os.path.join(ROOT, "build")
WINE = wine.WINE
PREFIX = os.path.join(BUILD, "wine-test-windows")
READOBJ = shutil.which("llvm-readobj-19")
TWIN_EXE = os.path.join(BUILD, "host_windows", "render_win_x64.exe")
ARM_MODULE = os.path.join(BUILD, "aarch64", "host_windows", "aarch64", "task_module.bin")
TWIN_MODULE = os.path.join(BUILD, "host_windows", "x86_64", "task_module.bin")

os.environ.update({k: wine.environment(PREFIX)[k] for k in ("WINEPREFIX", "WINEDEBUG")})  # for every run here

INPUT_LIMIT = 5308492  # the largest valid small-profile stream
OUTPUT_BYTES = 4194304
TASK_STACK_RESERVE = 1048576
EINVAL, EBADF, ENOSPC = -22, -9, -28

# What the build made (the runner fails when a listed program is missing): render_win.exe, and the
# twins that run under wine.
R = Runner()
ARM_EXE = R.listed_path("windows_arm64")
PROBE_EXE = R.listed_path("windows_probe")
have_wine = bool(R.windows) and PROBE_EXE is not None
if have_wine:
    TWIN_EXE = R.windows[0].command[-1]
    TWIN = Program("win-x64-small", "x86_64", "small", [WINE, TWIN_EXE], windows=True)
    PROBE = Program("win-probe", "x86_64", "small", [WINE, PROBE_EXE], windows=True)
    R.windows = [TWIN]  # checked by the runner's rules beside the Linux small-profile programs


def setUpModule():
    if have_wine:
        wine.start(PREFIX, TWIN_EXE)


def tearDownModule():
    if have_wine:
        wine.stop(PREFIX)


def u64(v):
    return struct.pack("<Q", v & 0xFFFFFFFFFFFFFFFF)


def signed_words(data):
    return [v - (1 << 64) if v >= 1 << 63 else v for v in struct.unpack("<%dQ" % (len(data) // 8), data)]


def checksum(data):
    """The probe's checksum: the bytes as one little-endian number modulo 2^61 - 1."""
    return int.from_bytes(data, "little") % ((1 << 61) - 1)


def pe_fields(image):
    """File offsets of the PE header fields the damage cases change."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    opt = pe + 24
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    return {"machine": pe + 4, "entry": opt + 16, "subsystem": opt + 68, "stack_reserve": opt + 72,
            "stack_commit": opt + 80, "sections": opt + optional_size}


def module_offset(image):
    at = image.find(b"VQM1")
    assert at >= 0 and image.find(b"VQM1", at + 1) < 0, "the module header magic must occur once"
    return at


def damaged_copy(path, change, directory):
    with open(path, "rb") as f:
        image = bytearray(f.read())
    change(image)
    out = os.path.join(directory, os.path.basename(path))
    with open(out, "wb") as f:
        f.write(image)
    os.chmod(out, 0o755)
    return out


def flip(offset_of):
    def change(image):
        image[offset_of(image)] ^= 0x01
    return change


def put(field, fmt, value):
    def change(image):
        struct.pack_into(fmt, image, pe_fields(image)[field], value)
    return change


@unittest.skipUnless(READOBJ and ARM_EXE, "the build has no render_win.exe")
class ArmProgramChecks(unittest.TestCase):
    def problems(self, exe, machine="arm64", module=ARM_MODULE):
        base = ARM_EXE if machine == "arm64" else TWIN_EXE
        return check_pe.problems(exe, machine, base + ".map", module, READOBJ)

    def test_built_programs_pass(self):
        self.assertEqual(self.problems(ARM_EXE), [])
        if os.path.exists(TWIN_EXE):
            self.assertEqual(self.problems(TWIN_EXE, "amd64", TWIN_MODULE), [])

    def test_damage_is_found(self):
        with open(ARM_EXE, "rb") as f:
            image = f.read()
        start = module_offset(image)
        size = struct.unpack_from("<I", image, start + 16)[0]
        sections = pe_fields(image)["sections"]

        def rename_import(img):
            at = img.find(b"ReadFile\x00")
            img[at + 7:at + 8] = b"X"

        def data_with_file_bytes(img):  # the third section gets raw bytes (those of the second)
            second, third = sections + 40, sections + 80
            struct.pack_into("<II", img, third + 16, *struct.unpack_from("<II", img, second + 16))

        cases = [  # (what, change, words expected in a problem)
            ("stack reserve", put("stack_reserve", "<Q", 0x100000), "SizeOfStackReserve"),
            ("stack commit", put("stack_commit", "<Q", 0x1000), "SizeOfStackCommit"),
            ("windows subsystem", put("subsystem", "<H", 2), "subsystem"),
            ("machine", put("machine", "<H", 0x8664), "machine"),
            ("entry point", lambda img: struct.pack_into("<I", img, pe_fields(img)["entry"],
                                                          struct.unpack_from("<I", img, pe_fields(img)["entry"])[0] + 4),
             "entry point"),
            ("import", rename_import, "imports"),
            ("zero-filled data", data_with_file_bytes, "zero-filled"),
            ("module code byte", flip(lambda img: start + size // 2), "CRC-32C"),
            ("module header size", flip(lambda img: start + 16), "module header size"),
            ("module memory size", flip(lambda img: start + 8), "memory size"),
            ("module CRC", flip(lambda img: start + size - 1), "CRC-32C"),
        ]
        with tempfile.TemporaryDirectory() as d:
            for what, change, expected in cases:
                with self.subTest(what):
                    found = self.problems(damaged_copy(ARM_EXE, change, d))
                    self.assertTrue(any(expected in p for p in found), found)


class ModuleRegisters(unittest.TestCase):
    """The module's stubs find the host through x28 / r15, and x18 is the Windows thread register: no
    task code may touch them, only the module edge."""
    EDGE = {"module_trap_stub", "rt_trap", "rt_read", "rt_write", "rt_call_main"}
    CASES = [("x86_64", TWIN_MODULE, "objdump", r"%r15[dwb]?\b"),
             ("aarch64", ARM_MODULE, "aarch64-linux-gnu-objdump", r"\b[xw](18|28)\b")]

    def test_task_code_leaves_the_reserved_registers_alone(self):
        cases = [c for c in self.CASES if os.path.exists(c[1].replace(".bin", ".elf")) and shutil.which(c[2])]
        if not cases:
            self.skipTest("no module built")
        for arch, module, objdump, pattern in cases:
            elf = module.replace(".bin", ".elf")
            with self.subTest(arch):
                text = subprocess.run([objdump, "-d", "--no-show-raw-insn", elf], check=True, capture_output=True,
                                      text=True).stdout
                function, uses, seen = None, [], set()
                for line in text.splitlines():
                    m = re.match(r"^[0-9a-f]+ <([^>]+)>:", line)
                    if m:
                        function = m.group(1)
                        seen.add(function)
                    elif function not in self.EDGE and re.search(pattern, line.split("\t", 1)[-1]):
                        uses.append((function, line.strip()))
                self.assertIn("task_main", seen)
                self.assertEqual(uses, [])


@unittest.skipUnless(have_wine, "the build runs no Windows twin (wine64 or mingw-w64 missing)")
class TwinAgainstLinux(unittest.TestCase):
    def test_same_bytes_and_statuses_as_render_small(self):
        cases = [  # (stream, status)
            (words(3, 2, 0), 0), (words(1, 1, 0), 0), (words(17, 5, 0), 0),
            (words(1024, 1024, 0), 0),  # fills the output buffer exactly
            (b"", 64), (b"\x01" * 11, 64), (words(0, 1, 0), 64), (words(1025, 1, 0), 64),
            (words(2, 2, 0) + b"\x00", 64), (words(1, 1, 4097), 64),
        ]
        for data, status in cases:
            with self.subTest(data=data[:12], status=status):
                out = bytes(4 * struct.unpack_from("<I", data)[0] * struct.unpack_from("<I", data, 4)[0]) \
                    if status == 0 else None
                R.check(data, status, profiles=("small",), out=out)

    def test_input_limit(self):
        # A valid header with trailing bytes: the task rejects it (64) when the input reaches it.
        for size, status in ((INPUT_LIMIT, 64), (INPUT_LIMIT + 1, 2), (INPUT_LIMIT + 4096, 2)):
            data = words(1, 1, 0) + bytes(size - 12)
            path = temp_file(data)
            try:
                with self.subTest(size=size), open(path, "rb") as f:
                    res = TWIN.run(stdin=f)
                    self.assertEqual((res.status, res.out, res.err), (status, b"", b""))
            finally:
                os.unlink(path)

    def test_input_at_the_limit_reaches_the_task_whole(self):
        data = random.Random(7).randbytes(INPUT_LIMIT - 1)
        res = PROBE.run(b"e" + data)
        self.assertEqual((res.status, res.err), (0, b""))
        self.assertEqual(struct.unpack("<3Q", res.out), (len(data), checksum(data), INPUT_LIMIT))

    def test_damaged_module(self):
        with open(TWIN_EXE, "rb") as f:
            image = f.read()
        start = module_offset(image)
        size = struct.unpack_from("<I", image, start + 16)[0]
        call_main = struct.unpack_from("<I", image, start + 12)[0]
        places = {"header magic": 0, "header word": 5, "trap stub": 32, "task code": 64 + (size - 64) // 2,
                  "rt_call_main": call_main, "trailer magic": size - 8, "CRC": size - 2}
        with tempfile.TemporaryDirectory() as d:
            for what, offset in places.items():
                with self.subTest(what):
                    exe = damaged_copy(TWIN_EXE, flip(lambda img: start + offset), d)
                    program = Program("damaged", "x86_64", "small", [WINE, exe], windows=True)
                    res = program.run(words(3, 2, 0))
                    self.assertEqual((res.status, res.out, res.err), (65, b"", b""))
                    # The input limit is decided before the module is checked.
                    res = program.run(bytes(INPUT_LIMIT + 1))
                    self.assertEqual((res.status, res.out, res.err), (2, b"", b""))
                    res = program.run(bytes(INPUT_LIMIT))
                    self.assertEqual((res.status, res.out, res.err), (65, b"", b""))

    def test_output_to_closed_pipe(self):
        for data in (words(1, 1, 0), words(1024, 1024, 0)):
            with self.subTest(bytes=len(data)):
                r, w = os.pipe()
                os.close(r)
                proc = subprocess.Popen([WINE, TWIN_EXE], stdin=subprocess.PIPE, stdout=w, stderr=subprocess.PIPE)
                os.close(w)
                _, err = proc.communicate(data, timeout=120)
                self.assertEqual((proc.returncode, err), (2, b""))

    def test_unreadable_input(self):
        # Reading a directory fails with an error other than a broken pipe: 2, not the end of input (64).
        fd = os.open("/", os.O_RDONLY)
        try:
            res = subprocess.run([WINE, TWIN_EXE], stdin=fd, capture_output=True, timeout=120)
        finally:
            os.close(fd)
        self.assertEqual((res.returncode, res.stdout, res.stderr), (2, b"", b""))

    def test_input_through_pipe_equals_input_from_file(self):
        for data in (words(3, 2, 0), words(1024, 1024, 0), words(2, 2, 0) + b"\x00"):
            piped = TWIN.run(data)
            path = temp_file(data)
            try:
                with open(path, "rb") as f:
                    filed = TWIN.run(stdin=f)
            finally:
                os.unlink(path)
            self.assertEqual((piped.status, piped.out, piped.err), (filed.status, filed.out, filed.err))
        data = random.Random(3).randbytes(3 * 1024 * 1024 + 5)
        path = temp_file(b"E" + data)
        try:
            with open(path, "rb") as f:
                filed = PROBE.run(stdin=f)
        finally:
            os.unlink(path)
        piped = PROBE.run(b"E" + data)
        for res in (filed, piped):
            self.assertEqual((res.status, res.err), (0, b""))
            self.assertEqual(res.out[:24], struct.pack("<3Q", len(data), checksum(data), len(data) + 1))
            self.assertEqual(res.out[24:], data)


@unittest.skipUnless(have_wine, "the build runs no Windows twin (wine64 or mingw-w64 missing)")
class HostWithProbe(unittest.TestCase):
    def run_probe(self, data):
        res = PROBE.run(data)
        self.assertEqual(res.err, b"")
        return res

    def test_trap_gives_2_without_output_or_message(self):
        # Straight away, after writing (the output is dropped), deep in the stack, with every
        # register and the stack pointer wrecked.
        cases = (b"t", b"p" + u64(OUTPUT_BYTES + 1) + u64(0), b"dt", b"Dt", b"w")  # 'p': -28 from a full buffer
        for case in cases:
            with self.subTest(case=case[:2]):
                res = self.run_probe(case)
                self.assertEqual((res.status, res.out), (2, b""))
        for case in (b"dr", b"Dr"):  # the same depths without the trap return normally
            res = self.run_probe(case)
            self.assertEqual((res.status, res.out), (0, b""))

    def test_task_result_becomes_the_status(self):
        for value, status in ((0, 0), (1, 1), (64, 64), (255, 255), (256, 2), (1 << 63, 2), (-1, 2)):
            with self.subTest(value=value):
                res = self.run_probe(b"v" + u64(value))
                self.assertEqual((res.status, res.out), (status, b""))

    def test_output_is_written_only_after_success(self):
        pattern = bytes(i & 255 for i in range(OUTPUT_BYTES))
        cases = [(16, 64, b""), (16, 0, pattern[:16]), (0, 0, b""), (OUTPUT_BYTES, 0, pattern),
                 (OUTPUT_BYTES, 64, b""), (16, 256, b"")]
        for count, result, out in cases:
            with self.subTest(count=count, result=result):
                res = self.run_probe(b"p" + u64(count) + u64(result))
                self.assertEqual(res.status, 2 if result > 255 else result)
                self.assertEqual(res.out, out)

    def test_services(self):
        res = self.run_probe(b"shello")
        self.assertEqual(res.status, 0)
        expected = [
            EINVAL, EINVAL, EINVAL, EINVAL, EINVAL,  # capacity < 0, wrap-around, offset > capacity, < 0, count
            EBADF,                                   # read from fd 1
            EINVAL,                                  # bad fd and range: the range check comes first
            EBADF, EBADF,                            # write to fd 0 and fd 2
            EINVAL,                                  # write count above the capacity
            0, 5, 0,                                 # count 0, a short read of the 5 bytes left, end of input
            6,                                       # input position: every input byte delivered
            EINVAL, EINVAL,                          # input position past its length, output length past capacity
            ENOSPC, 3, OUTPUT_BYTES,                 # 4 bytes into 3 of room, then 3 bytes fill the buffer
            0, 0,                                    # write of 0 bytes, output length unchanged
            int.from_bytes(b"hello", "little"),      # the short read put the bytes at offset 4
        ]
        self.assertEqual(signed_words(res.out), expected)

    def test_context_seen_by_the_task(self):
        res = self.run_probe(b"x")
        self.assertEqual(res.status, 0)
        w = struct.unpack("<14Q", res.out)
        c, context_register, context, fp_control, sp = w[:10], w[10], w[11], w[12], w[13]
        self.assertEqual(context_register, context)          # r15 holds the context in the module
        self.assertEqual((context + 72) % 4096, 0)           # the task memory is page-aligned
        self.assertEqual(fp_control, 0x1F80)                 # MXCSR cleared around task_main
        self.assertGreaterEqual(c[0] - sp, TASK_STACK_RESERVE)  # the task runs below the 1 MiB reserve
        self.assertEqual(len({c[1], c[2], c[3]}), 3)
        self.assertNotIn(0, (c[1], c[2], c[3], c[4], c[7]))
        self.assertEqual((c[5], c[6], c[8], c[9]), (1, 1, OUTPUT_BYTES, 0))
        self.assertLessEqual(c[4] + INPUT_LIMIT + 1, context)  # input buffer, module memory, output buffer
        self.assertLessEqual(context + 72 + 18977992, c[7])


if __name__ == "__main__":
    main()
