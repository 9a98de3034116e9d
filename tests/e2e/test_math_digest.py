"""The numeric functions give the same bits on AArch64 (under qemu) as on x86-64: every function test
prints, with --digest, a digest of its functions' results over a fixed sample, and the two builds'
lines must agree."""
import os
import subprocess
import unittest

from e2e import Runner, main

R = Runner()
BUILD = R.build
AARCH64 = "aarch64" in R.arches
TESTS = ("pow", "atan", "sin_cos", "exp", "box_distance", "srgb")


def digest(command):
    proc = subprocess.run(command + ["--digest"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if proc.returncode != 0 or proc.stderr:
        raise AssertionError("%s: status %d, %r" % (command, proc.returncode, proc.stderr[:200]))
    return proc.stdout.decode()


class CrossArchitecture(unittest.TestCase):
    @unittest.skipUnless(AARCH64, "the build has no AArch64 programs")
    def test_same_bits_on_both_architectures(self):
        for name in TESTS:
            with self.subTest(test=name):
                program = "unit_%s_large" % name
                native = digest([os.path.join(BUILD, "tests", "unit", program)])
                cross = digest(["qemu-aarch64", os.path.join(BUILD, "aarch64", "tests", "unit", program)])
                fields = native.split()
                self.assertEqual(len(fields), 3, native)
                self.assertGreater(int(fields[1]), 1000)  # the number of results in the digest
                self.assertEqual(native, cross)


if __name__ == "__main__":
    main()
