"""The test runner and the closing status of the test scripts, over a fake build tree whose programs
are small shell scripts: a listed program that is missing is an error, the profiles' outputs are
compared, and a script that ran nothing exits with the skip status."""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

from e2e import HERE, SKIP_STATUS, main
from runner import Runner


def fake_build(directory, programs, require_all=False):
    """Writes each program (name -> (arch, profile, via, shell body or None for a missing one)) and the
    build's programs.json; returns the build directory."""
    listed = []
    for name, (arch, profile, via, body) in programs.items():
        path = os.path.join(directory, name)
        if body is not None:
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(path, 0o755)
        listed.append(dict(name=name, role="renderer", arch=arch, profile=profile, via=via, path=path))
    with open(os.path.join(directory, "programs.json"), "w") as f:
        json.dump({"require_all_tools": require_all, "programs": listed}, f)
    return directory


ECHO = "cat"  # writes its input back: the "image" is the stream


class ListedPrograms(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.saved = {k: os.environ.pop(k, None) for k in ("VOSH_AARCH64", "VOSH_WINDOWS")}
        self.addCleanup(lambda: os.environ.update({k: v for k, v in self.saved.items() if v is not None}))

    def test_a_listed_program_that_is_missing_fails(self):
        build = fake_build(self.dir.name, {"x86_64-large": ("x86_64", "large", "native", ECHO),
                                           "x86_64-small": ("x86_64", "small", "native", ECHO),
                                           "aarch64-small": ("aarch64", "small", "qemu", None)})
        with self.assertRaisesRegex(RuntimeError, "missing: .*aarch64-small"):
            Runner(build)
        os.environ["VOSH_AARCH64"] = "0"  # a run that leaves the family out on purpose
        self.assertEqual([p.name for p in Runner(build).select()], ["x86_64-large", "x86_64-small"])

    def test_no_program_list_fails(self):
        with self.assertRaisesRegex(RuntimeError, "programs.json not found"):
            Runner(self.dir.name)

    def test_profiles_compared_with_each_other(self):
        build = fake_build(self.dir.name, {"x86_64-large": ("x86_64", "large", "native", ECHO),
                                           "x86_64-small": ("x86_64", "small", "native", "cat; printf x")})
        r = Runner(build)
        r.check(b"abc", 0, profiles=("large",), out=b"abc")
        r.check(b"abc", 0, profiles=("small",), out=b"abcx")
        with self.assertRaisesRegex(AssertionError, "x86_64-large and x86_64-small differ"):
            r.check(b"abc", 0)

    def test_one_status_for_both_profiles(self):
        build = fake_build(self.dir.name, {"x86_64-large": ("x86_64", "large", "native", ECHO),
                                           "x86_64-small": ("x86_64", "small", "native", "cat >/dev/null; exit 64")})
        r = Runner(build)
        with self.assertRaisesRegex(AssertionError, "x86_64-small: status 64, expected 0"):
            r.check(b"abc", 0)


class ClosingStatus(unittest.TestCase):
    """A script's exit status: 0 when cases passed, 77 when every case was skipped, 1 when a case
    failed or, in a build that requires every tool, when one was skipped."""

    def status(self, body, require_all=False):
        with tempfile.TemporaryDirectory() as d:
            fake_build(d, {}, require_all)
            script = os.path.join(d, "t.py")
            with open(script, "w") as f:
                f.write(textwrap.dedent("""\
                    import sys, unittest
                    sys.path.insert(0, %r)
                    from e2e import main
                    class T(unittest.TestCase):
                    %s
                    main()
                    """) % (HERE, textwrap.indent(textwrap.dedent(body), "    ")))
            env = dict(os.environ, VOSH_BUILD=d)
            return subprocess.run([sys.executable, script], env=env, capture_output=True).returncode

    def test_statuses(self):
        passing = "def test_a(self): pass\n"
        skipped = "@unittest.skip('no tool')\ndef test_b(self): pass\n"
        failing = "def test_c(self): self.fail()\n"
        self.assertEqual(self.status(passing), 0)
        self.assertEqual(self.status(passing + skipped), 0)
        self.assertEqual(self.status(skipped), SKIP_STATUS)
        self.assertEqual(self.status(skipped + failing), 1)
        self.assertEqual(self.status(passing + skipped, require_all=True), 1)
        self.assertEqual(self.status(passing, require_all=True), 0)


if __name__ == "__main__":
    main()
