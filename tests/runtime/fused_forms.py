"""The build's fused multiply-add check (tools/check_no_fma.sh) over tests/runtime/fused_forms.S for one
architecture: it must report every instruction of the fused forms, and none of the look-alikes.

    fused_forms.py COMPILER OBJDUMP
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from e2e import main  # noqa: E402

COMPILER, OBJDUMP = sys.argv[1], sys.argv[2]
del sys.argv[1:3]
SOURCE = os.path.join(HERE, "fused_forms.S")
CHECK = os.path.join(ROOT, "tools", "check_no_fma.sh")
ADDRESS = re.compile(r"^\s*([0-9a-f]+):\t")


def assemble(directory, *defines):
    obj = os.path.join(directory, "forms.o")
    subprocess.run([COMPILER, *defines, "-c", SOURCE, "-o", obj], check=True)
    listing = subprocess.run([OBJDUMP, "-d", "--no-show-raw-insn", obj], check=True, capture_output=True,
                             text=True).stdout
    addresses = [m.group(1) for m in map(ADDRESS.match, listing.splitlines()) if m]
    return obj, addresses


def check(obj):
    proc = subprocess.run(["bash", CHECK, OBJDUMP, obj], capture_output=True, text=True)
    reported = []
    for line in proc.stderr.splitlines():
        if line.startswith("fused multiply-add:"):
            reported.append(ADDRESS.match(line[len("fused multiply-add:"):]).group(1))
    return proc.returncode, reported, proc.stderr


class FusedForms(unittest.TestCase):
    def test_every_fused_form_is_reported(self):
        with tempfile.TemporaryDirectory() as d:
            obj, addresses = assemble(d)
            status, reported, text = check(obj)
        self.assertGreater(len(addresses), 30)
        self.assertEqual(status, 1, text)
        self.assertEqual(reported, addresses, text)
        self.assertIn("fused multiply-add instructions in", text)

    def test_look_alikes_pass(self):
        with tempfile.TemporaryDirectory() as d:
            obj, addresses = assemble(d, "-DVOSH_NOT_FUSED")
            status, reported, text = check(obj)
        self.assertGreater(len(addresses), 10)
        self.assertEqual((status, reported), (0, []), text)


if __name__ == "__main__":
    main()
