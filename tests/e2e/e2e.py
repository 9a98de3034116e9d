"""Shared set-up of the end-to-end tests: import paths, the runner and a unittest main that prints
the closing count line."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from runner import Runner, TRAP_MESSAGE, temp_file  # noqa: E402,F401
from vstream import Stream, Record, Bits  # noqa: E402,F401


def words(*ws):
    return b"".join(int(w & 0xFFFFFFFF).to_bytes(4, "little") for w in ws)


def main():
    result = unittest.main(exit=False, verbosity=1).result
    failed = len(result.failures) + len(result.errors)
    skipped = len(result.skipped)
    print("%d passed, %d failed, %d skipped" % (result.testsRun - failed - skipped, failed, skipped))
    sys.exit(0 if failed == 0 and result.testsRun > 0 else 1)
