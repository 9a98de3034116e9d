"""The Linux runtime services, called by the services probe with each argument case; expected results
are the errno values and counts the services define."""
import os
import subprocess
import tempfile
import unittest

from e2e import Runner, TRAP_MESSAGE, main

R = Runner()
ARCHES = R.arches


def probe(arch, *args, data=b""):
    program = R.linux_program(arch, "services_probe")
    return subprocess.run(program.command + list(args), input=data, capture_output=True)


class Services(unittest.TestCase):
    def test_read_write_checks_in_order(self):
        for arch in ARCHES:
            with self.subTest(arch=arch):
                p = probe(arch, "io", data=b"hello")
                self.assertEqual(p.returncode, 0)
                want = [-22, -22, -22, -22, -22, -9, -9, -22, 0, 5, 0]
                lines = p.stdout.split(b"\n")
                self.assertEqual([int(x) for x in lines[:11]], want)
                self.assertEqual(lines[11], b"hello5")

    def test_argument_access(self):
        for arch in ARCHES:
            with self.subTest(arch=arch):
                p = probe(arch, "args", "x", "abcd", "")
                self.assertEqual(p.returncode, 0)
                self.assertEqual(p.stdout.split(b"\n"), [b"5", b"-22", b"-22", b"-22", b"-7", b"4", b"abcd", b"0", b""])

    def test_open_and_close(self):
        d = tempfile.mkdtemp()
        target = os.path.join(d, "f")
        with open(target, "w") as f:
            f.write("x")
        path = "/" * (4095 - len(target)) + target  # a path of exactly 4,095 bytes
        self.assertEqual(len(path), 4095)
        for arch in ARCHES:
            with self.subTest(arch=arch):
                program = R.linux_program(arch, "services_probe")
                p = subprocess.run(program.command + ["open", path], capture_output=True, cwd=d)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual([int(x) for x in p.stdout.split()],
                                 [4095, 1, 0, -36, -22, -22, -22, -22, -22, -9, -9])

    def test_printing(self):
        for arch in ARCHES:
            with self.subTest(arch=arch):
                p = probe(arch, "print")
                self.assertEqual(p.returncode, 0)
                self.assertEqual(p.stdout, b"-9223372036854775808" b"20\n" b"0" b"1\n" b"9223372036854775807" b"19\n"
                                 b"-42" b"3\n" b"A" b"1\n" b"-22\n" b"-22\n" b"-9\n" b"-9\n" b"-9\n")

    def test_bytes_equal_and_its_trap(self):
        for arch in ARCHES:
            with self.subTest(arch=arch):
                p = probe(arch, "equal")
                self.assertEqual((p.returncode, p.stdout, p.stderr), (2, b"0\n1\n0\n1\n", TRAP_MESSAGE))

    def test_main_result_above_255_traps(self):
        for arch in ARCHES:
            with self.subTest(arch=arch):
                p = probe(arch, "status")
                self.assertEqual((p.returncode, p.stdout, p.stderr), (2, b"", TRAP_MESSAGE))

    def test_task_runs_below_the_reserved_task_stack(self):
        # The start-up code keeps 1 MiB below the starting stack pointer for the task stack; the probe's
        # frame lies just below that (a few calls deep).
        for arch in ARCHES:
            with self.subTest(arch=arch):
                p = probe(arch, "stack")
                self.assertEqual((p.returncode, p.stderr), (0, b""))
                depth = int(p.stdout)
                self.assertGreaterEqual(depth, 1048576)
                self.assertLess(depth, 1048576 + 4096)

    def test_write_to_closed_pipe_returns_error_not_signal(self):
        for arch in ARCHES:
            with self.subTest(arch=arch):
                r, w = os.pipe()
                os.close(r)
                program = R.linux_program(arch, "services_probe")
                p = subprocess.run(program.command + ["write"], stdout=w, stderr=subprocess.PIPE)
                os.close(w)
                # The probe ignores the result and returns 0: no death by SIGPIPE.
                self.assertEqual(p.returncode, 0)


if __name__ == "__main__":
    main()
