"""The images: their layout as the kernel sees it, the start-up self-check and the I/O faults."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from e2e import Runner, TRAP_MESSAGE, main, words

R = Runner()
STREAM = words(3, 2, 0)  # a legacy stream without records: 24 zero bytes out


def image_path(program):
    return program.command[-1]


def crc32c(data):
    """CRC-32C (reflected polynomial 0x82F63B78), a byte at a time from a table built here."""
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ (0x82F63B78 if c & 1 else 0)
        table.append(c)
    crc = 0xFFFFFFFF
    for b in data:
        crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
    return crc ^ 0xFFFFFFFF


def read_layout(path):
    data = open(path, "rb").read()
    (e_type, e_machine, _, e_entry, e_phoff, e_shoff, _, _, e_phentsize, e_phnum, e_shentsize, e_shnum,
     e_shstrndx) = struct.unpack_from("<HHIQQQIHHHHHH", data, 16)
    phdrs = [struct.unpack_from("<IIQQQQQQ", data, e_phoff + i * 56) for i in range(e_phnum)]
    return data, dict(type=e_type, machine=e_machine, entry=e_entry, phoff=e_phoff, shoff=e_shoff,
                      phnum=e_phnum, shnum=e_shnum, shentsize=e_shentsize, shstrndx=e_shstrndx), phdrs


class Layout(unittest.TestCase):
    def test_single_segment_image_with_trailer(self):
        for program in R.select():
            with self.subTest(program=program.name):
                data, h, phdrs = read_layout(image_path(program))
                self.assertEqual(h["type"], 3)  # ET_DYN
                self.assertEqual(h["machine"], 183 if program.arch == "aarch64" else 62)
                self.assertEqual((h["shoff"], h["shnum"], h["shstrndx"]), (0, 0, 0))
                self.assertEqual(h["phnum"], 2)
                p_type, p_flags, p_offset, p_vaddr, _, p_filesz, p_memsz, _ = phdrs[0]
                self.assertEqual((p_type, p_flags, p_offset, p_vaddr), (1, 5, 0, 0))
                self.assertEqual(p_filesz, len(data))
                self.assertEqual(p_memsz, len(data))
                self.assertEqual(phdrs[1][:2], (0x6474E551, 6))  # PT_GNU_STACK, read+write
                self.assertEqual(data[-8:-4], b"VSH1")
                # The stored CRC is the CRC-32C of every byte before it (the image runs, so the
                # start-up check agrees with it).
                self.assertEqual(crc32c(b"123456789"), 0xE3069283)
                self.assertEqual(struct.unpack_from("<I", data, len(data) - 4)[0], crc32c(data[:-4]))
                # Start table right in front of the entry: memory size and three offsets into the image.
                size, call_main, sigpipe, trap = struct.unpack_from("<IIII", data, h["entry"] - 16)
                self.assertEqual(size, 220697944 if program.profile == "large" else 18977992)
                for off in (call_main, sigpipe, trap):
                    self.assertTrue(176 <= off < len(data) - 8)
                # Routine table right after the program headers: nine offsets relative to it.
                table = struct.unpack_from("<9I", data, 176)
                self.assertEqual(table[8] + 176, sigpipe)  # the ninth entry is rt_ignore_sigpipe
                self.assertTrue(all(36 <= t < len(data) for t in table))
                self.assertEqual(data.find(TRAP_MESSAGE) > 176, True)


class SelfCheck(unittest.TestCase):
    def flipped_image(self, program, offset):
        path = image_path(program)
        data = bytearray(open(path, "rb").read())
        if offset < 0:
            offset += len(data)
        data[offset] ^= 0x20
        d = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, d)
        copy = os.path.join(d, "image")
        with open(copy, "wb") as f:
            f.write(data)
        os.chmod(copy, 0o755)
        return list(program.command[:-1]) + [copy], len(data)

    def test_damaged_image_exits_65_before_reading(self):
        for program in R.select():
            data, h, _ = read_layout(image_path(program))
            places = {
                "header padding": 10,
                "routine table": 176,
                "runtime code": 240,
                "task code": len(data) // 2,
                "start table": h["entry"] - 12,
                "end of entry code": len(data) - 12,
                "trailer magic": -7,
                "crc field": -2,
            }
            for where, offset in places.items():
                with self.subTest(program=program.name, where=where):
                    cmd, _ = self.flipped_image(program, offset)
                    r, w = os.pipe()
                    os.write(w, STREAM)
                    proc = subprocess.run(cmd, stdin=r, capture_output=True)
                    os.close(w)
                    os.set_blocking(r, False)
                    try:
                        left = os.read(r, 100)
                    except BlockingIOError:
                        left = b""
                    os.close(r)
                    self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (65, b"", b""))
                    self.assertEqual(left, STREAM)  # no input was read

    def test_undamaged_copy_runs(self):
        for program in R.select():
            with self.subTest(program=program.name):
                cmd, _ = self.flipped_image(program, 0)  # flip and flip back
                path = cmd[-1]
                data = bytearray(open(path, "rb").read())
                data[0] ^= 0x20
                open(path, "wb").write(data)
                proc = subprocess.run(cmd, input=STREAM, capture_output=True)
                self.assertEqual((proc.returncode, proc.stdout), (0, bytes(24)))


class IoFaults(unittest.TestCase):
    def test_closed_output_pipe_traps(self):
        for program in R.select():
            with self.subTest(program=program.name):
                r, w = os.pipe()
                os.close(r)
                proc = subprocess.run(program.command, input=STREAM, stdout=w, stderr=subprocess.PIPE)
                os.close(w)
                self.assertEqual((proc.returncode, proc.stderr), (2, TRAP_MESSAGE))

    def test_full_output_device_traps(self):
        for program in R.select():
            with self.subTest(program=program.name):
                with open("/dev/full", "wb") as full:
                    proc = subprocess.run(program.command, input=STREAM, stdout=full, stderr=subprocess.PIPE)
                self.assertEqual((proc.returncode, proc.stderr), (2, TRAP_MESSAGE))

    def test_failing_memory_mapping_traps(self):
        # Enough address space for the program (and qemu's own buffers) but not for the large linear
        # memory of 220,697,944 bytes.
        for program in R.select(profiles=("large",)):
            limit = 65536 if program.arch == "x86_64" else 350000
            proc = subprocess.run(["sh", "-c", 'ulimit -v %d; exec "$@"' % limit, "sh"] + program.command,
                                  input=STREAM, capture_output=True)
            self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (2, b"", TRAP_MESSAGE))

    def test_input_one_byte_at_a_time(self):
        for program in R.select():
            with self.subTest(program=program.name):
                proc = subprocess.Popen(program.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, bufsize=0)
                for b in STREAM:
                    proc.stdin.write(bytes([b]))
                    import time
                    time.sleep(0.005)
                proc.stdin.close()
                out = proc.stdout.read()
                proc.wait()
                self.assertEqual((proc.returncode, out), (0, bytes(24)))

    def test_input_from_a_file(self):
        for program in R.select():
            with self.subTest(program=program.name):
                with tempfile.TemporaryFile() as f:
                    f.write(STREAM)
                    f.seek(0)
                    proc = subprocess.run(program.command, stdin=f, capture_output=True)
                self.assertEqual((proc.returncode, proc.stdout), (0, bytes(24)))


if __name__ == "__main__":
    main()
