"""Stream header, revisions and limits through every Linux program."""
import subprocess
import time
import unittest

from e2e import Runner, Stream, main, words

R = Runner()
LARGE, SMALL = ("large",), ("small",)


def alive_after_prefix(program, prefix, delay=0.4):
    """Sends `prefix` and keeps the input open: True when the program is still waiting for more."""
    proc = subprocess.Popen(program.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            bufsize=0)
    try:
        proc.stdin.write(prefix)
        proc.stdin.flush()
    except (BrokenPipeError, ValueError):
        pass
    time.sleep(delay)
    alive = proc.poll() is None
    try:
        proc.stdin.close()
    except (BrokenPipeError, ValueError):
        pass
    proc.stdin = None
    proc.communicate()
    return alive, proc.returncode


class Statuses(unittest.TestCase):
    def test_short_input(self):
        for data in (b"", b"\x01" * 11):
            R.check(data, 64)

    def test_legacy_without_records_writes_zero_frame(self):
        for w, h in ((3, 2), (1, 1), (17, 5)):
            R.check(words(w, h, 0), 0, out=bytes(4 * w * h))

    def test_size_limits_per_profile(self):
        cases = [  # (width, height, status large, status small)
            (0, 1, 64, 64), (1, 0, 64, 64),
            (4096, 1, 0, 64), (1, 4096, 0, 64), (4097, 1, 64, 64), (1, 4097, 64, 64),
            (1024, 1024, 0, 0), (1025, 1, 0, 64),
            (0xFFFFFFFF, 1, 64, 64), (1, 0xFFFFFFFF, 64, 64), (0xFFFFFFFF, 0xFFFFFFFF, 64, 64),
        ]
        for w, h, large, small in cases:
            with self.subTest(w=w, h=h):
                out = bytes(4 * w * h) if large == 0 else None
                R.check(words(w, h, 0), large, profiles=LARGE, out=out)
                R.check(words(w, h, 0), small, profiles=SMALL, out=bytes(4 * w * h) if small == 0 else None)

    def test_trailing_byte_after_last_record(self):
        R.check(words(2, 2, 0) + b"\x00", 64)

    def test_first_word_without_magic_is_a_width(self):
        # "VSS7" is no magic: its little-endian word is a width far above the limit.
        R.check(b"VSS7" + words(1, 0), 64)
        R.check(b"VSX1" + words(1, 0), 64)

    def test_count_limits_and_huge_counts(self):
        for count in (65537, 0xFFFFFFFF):
            R.check(words(1, 1, count), 64)
        R.check(words(1, 1, 4097), 64, profiles=SMALL)


class LimitOrder(unittest.TestCase):
    """Limits are decided at once after the header (and the extension), before any further input."""

    def waits(self, profile, prefix):
        program = R.select(profiles=(profile,), arches=("x86_64",))[0]
        alive, status = alive_after_prefix(program, prefix)
        self.assertEqual(status, 64)
        return alive

    def test_pixel_record_product_boundary(self):
        # At the product limit the program goes on to read records; one past it, it stops at once.
        self.assertTrue(self.waits("large", words(4096, 4096, 4)))
        self.assertFalse(self.waits("large", words(4096, 4096, 5)))
        self.assertTrue(self.waits("small", words(1024, 1024, 64)))
        self.assertFalse(self.waits("small", words(1024, 1024, 65)))
        self.assertTrue(self.waits("large", words(4096, 1, 16384)))
        self.assertFalse(self.waits("large", words(4096, 1, 16385)))

    def test_count_limit(self):
        self.assertTrue(self.waits("large", words(1, 1, 65536)))
        self.assertFalse(self.waits("large", words(1, 1, 65537)))
        self.assertTrue(self.waits("small", words(1, 1, 4096)))
        self.assertFalse(self.waits("small", words(1, 1, 4097)))

    def test_magic_stream_limits_after_extension(self):
        header = b"VSS1" + words(0, 4)  # width 0
        self.assertTrue(self.waits("large", header))
        self.assertTrue(self.waits("large", header + bytes(27)))
        self.assertFalse(self.waits("large", header + bytes(28)))
        for rev in ("VSS2", "VSS3", "VSS4", "VSS5", "VSS6", "VSI1", "VSI2", "VSI3", "VSI4", "VSI5"):
            with self.subTest(rev=rev):
                self.assertTrue(self.waits("large", rev.encode() + words(4097, 1) + bytes(27)))
                self.assertFalse(self.waits("large", rev.encode() + words(4097, 1) + bytes(28)))

    def test_truncated_extension(self):
        for n in (0, 1, 27):
            R.check(b"VSS1" + words(4, 4) + bytes(n), 64)


if __name__ == "__main__":
    main()
