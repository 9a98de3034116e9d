"""Shared set-up of the end-to-end tests: import paths, the runner and a unittest main that prints
the closing count line and exits 0 when cases passed and none failed, 1 on a failure, and 77 (skipped)
when nothing ran."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from runner import Runner, TRAP_MESSAGE, build_programs, temp_file  # noqa: E402,F401
from vstream import Stream, Record, Bits  # noqa: E402,F401


def words(*ws):
    return b"".join(int(w & 0xFFFFFFFF).to_bytes(4, "little") for w in ws)


SKIP_STATUS = 77  # nothing ran: ctest reports the script as skipped (SKIP_RETURN_CODE)


def strict():
    """True for a build configured with VOSH_REQUIRE_ALL_TOOLS: there every test family must run, so a
    skipped case is a failure."""
    build = os.environ.get("VOSH_BUILD") or os.path.join(ROOT, "build")
    try:
        return build_programs(build).get("require_all_tools", False)
    except RuntimeError:
        return False


def main():
    result = unittest.main(exit=False, verbosity=1).result
    failed = len(result.failures) + len(result.errors)
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    if failed:
        sys.exit(1)
    if skipped and strict():
        print("skipped cases in a build that requires every tool (VOSH_REQUIRE_ALL_TOOLS): failed")
        sys.exit(1)
    sys.exit(0 if passed > 0 else SKIP_STATUS)
