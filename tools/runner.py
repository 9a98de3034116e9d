"""Runs streams through every built program and compares them.

The programs: the AArch64 images under qemu-aarch64 and their x86-64 twins, in the large and the small
profile, and (where built) the Windows twin under wine64, which is small-profile. The build tree is
taken from $VOSH_BUILD (default: build/ beside this folder); its programs.json lists what the build
must have made, and a listed program that is missing is an error, never a quiet omission.

    from runner import Runner
    r = Runner()
    res = r.check(stream_bytes, status=0)        # runs every program, checks, returns {name: Result}
    out = r.output(stream_bytes)                 # the common stdout of a successful run

`check` asserts for every program: the exit status, no death by a signal, nothing on standard error
unless the status is 2 (then exactly the trap message, Linux only), nothing on standard output
unless the status is 0, and the same output bytes from every program, of both profiles when both
are selected (the default: a stream within the small profile's limits gives the same status and
bytes in both).
"""
import json
import os
import signal
import subprocess
import sys
import tempfile

TRAP_MESSAGE = b"vosh: task failed (I/O, range or overflow)\n"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Result:
    def __init__(self, status, out, err):
        self.status = status
        self.out = out
        self.err = err

    def __repr__(self):
        return "Result(status=%r, out=%d bytes, err=%r)" % (self.status, len(self.out), self.err[:80])


class Program:
    def __init__(self, name, arch, profile, command, windows=False, prepare=None):
        self.name = name
        self.arch = arch
        self.profile = profile
        self.command = command
        self.windows = windows
        self._prepare = prepare  # called once before the first run (brings up wine for the twin)
        self._env = None

    def run(self, data=b"", stdin=None, stdout=None, args=(), env=None, timeout=600, preexec=None):
        """Runs once. `data` goes through a pipe unless `stdin` (a file object) is given; `stdout` may
        be a file object, else output is captured."""
        cmd = list(self.command) + list(args)
        if self._prepare is not None:
            self._env = self._prepare()
            self._prepare = None
        if env is None and self._env is not None:
            env = dict(os.environ, **self._env)
        for attempt in range(3):
            proc = subprocess.Popen(cmd, stdin=stdin if stdin is not None else subprocess.PIPE,
                                    stdout=stdout if stdout is not None else subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=env, preexec_fn=preexec)
            try:
                out, err = proc.communicate(None if stdin is not None else data, timeout=timeout)
            except BrokenPipeError:
                out, err = proc.communicate(timeout=timeout)
            # The Windows host never exits with 1: that status is wine itself failing to start the
            # program (seen under heavy load), so the run is repeated with fresh input.
            if not (self.windows and proc.returncode == 1 and stdin is None):
                break
        return Result(proc.returncode, out or b"", err or b"")


def _exists(path):
    return os.path.isfile(path) and os.access(path, os.X_OK)


def _off(variable):
    return os.environ.get(variable, "1") in ("0", "OFF", "FALSE", "false")


def _left_out(program):
    if program["via"] == "qemu":
        return _off("VOSH_AARCH64")
    if program["via"] == "wine" or program["role"].startswith("windows"):
        return _off("VOSH_WINDOWS")
    return False


def build_programs(build):
    """The build's list of the programs it must make (written by CMake into <build>/programs.json):
    {"require_all_tools": bool, "programs": [{"name", "role", "arch", "profile", "via", "path"}]}."""
    path = os.path.join(build, "programs.json")
    if not os.path.isfile(path):
        raise RuntimeError("%s not found: configure the build tree with cmake first" % path)
    with open(path) as f:
        return json.load(f)


class Runner:
    def __init__(self, build=None):
        self.build = build or os.environ.get("VOSH_BUILD") or os.path.join(ROOT, "build")
        self.listed = build_programs(self.build)["programs"]
        # A run may leave out whole families on purpose: VOSH_AARCH64=0 the programs under qemu,
        # VOSH_WINDOWS=0 the Windows programs. Every other listed program must exist.
        self.listed = [p for p in self.listed if not _left_out(p)]
        missing = [p["path"] for p in self.listed
                   if not (os.path.isfile(p["path"]) if p["via"] == "none" else _exists(p["path"]))]
        if missing:
            raise RuntimeError("the build must have made these programs, and they are missing: " + ", ".join(missing))
        sys.path.insert(0, os.path.join(ROOT, "host_windows"))
        import wine
        if any(p["via"] == "wine" for p in self.listed) and not wine.available():
            raise RuntimeError("the build runs its Windows twins under %s, which is missing" % wine.WINE)
        self.programs = []
        self.windows = []
        for p in self.listed:
            if p["role"] != "renderer":
                continue
            if p["via"] == "wine":
                # The Windows twin under wine: quiet, with a prefix of its own in the build tree, the
                # server started away from the pipes of the runs (host_windows/wine.py).
                prefix = os.path.join(self.build, "wineprefix")
                exe = p["path"]
                self.windows.append(Program(p["name"], p["arch"], p["profile"], [wine.WINE, exe], windows=True,
                                            prepare=lambda exe=exe: wine.start(prefix, exe, linger=30)))
            else:
                command = (["qemu-aarch64"] if p["via"] == "qemu" else []) + [p["path"]]
                self.programs.append(Program(p["name"], p["arch"], p["profile"], command))
        # One more program per profile with the same interface, e.g. the hosted sanitizer build:
        # $VOSH_EXTRA_PROGRAM (large profile) and $VOSH_EXTRA_PROGRAM_SMALL; checked like the others.
        for profile, variable in (("large", "VOSH_EXTRA_PROGRAM"), ("small", "VOSH_EXTRA_PROGRAM_SMALL")):
            extra = os.environ.get(variable)
            if extra:
                if not _exists(extra):
                    raise RuntimeError("%s names %s, which is missing" % (variable, extra))
                self.programs.append(Program("extra-" + profile, "x86_64", profile, [extra]))
        if not self.programs:
            raise RuntimeError("no renderer listed in " + os.path.join(self.build, "programs.json"))

    @property
    def arches(self):
        """The architectures of the Linux programs of this run."""
        return tuple(a for a in ("x86_64", "aarch64") if any(p.arch == a for p in self.programs))

    def listed_path(self, role):
        """The path of the build's program of a role (e.g. windows_probe), or None when the build has none."""
        return next((p["path"] for p in self.listed if p["role"] == role), None)

    def select(self, profiles=("large", "small"), arches=("x86_64", "aarch64"), windows=False):
        chosen = [p for p in self.programs if p.profile in profiles and p.arch in arches]
        if windows:
            chosen += [p for p in self.windows if p.profile in profiles]
        return chosen

    def linux_program(self, arch, name):
        """A test program of the build other than the renderers, by role (e.g. services_probe)."""
        p = next((p for p in self.listed if p["role"] == name and p["arch"] == arch), None)
        if p is None:
            raise RuntimeError("the build lists no %s for %s" % (name, arch))
        return Program(p["name"], arch, p["profile"], (["qemu-aarch64"] if p["via"] == "qemu" else []) + [p["path"]])

    def run_all(self, data, profiles=("large", "small"), windows=True, **kw):
        return {p.name: p.run(data, **kw) for p in self.select(profiles, windows=windows)}

    def check(self, data, status, profiles=("large", "small"), out=None, windows=True, **kw):
        """Runs `data` through every selected program and checks the rules above; `out` (bytes) is the
        expected standard output of a successful run."""
        results = self.run_all(data, profiles=profiles, windows=windows, **kw)
        by_profile = {}
        for name, res in results.items():
            program = next(p for p in self.programs + self.windows if p.name == name)
            if res.status < 0 or res.status >= 128:
                raise AssertionError("%s died by a signal: %r" % (name, res))
            if res.status != status:
                raise AssertionError("%s: status %d, expected %d (%r)" % (name, res.status, status, res))
            if status == 2 and not program.windows:
                if res.err != TRAP_MESSAGE:
                    raise AssertionError("%s: stderr %r is not the trap message" % (name, res.err))
            elif res.err:
                raise AssertionError("%s: unexpected stderr %r" % (name, res.err))
            if status != 0 and res.out:
                raise AssertionError("%s: wrote %d bytes on status %d" % (name, len(res.out), status))
            if status == 0 and out is not None and res.out != out:
                raise AssertionError("%s: output differs from the expected bytes (%s)" % (name, _first_diff(res.out, out)))
            by_profile.setdefault(program.profile, []).append((name, res.out))
        # One status for every program was checked above; the bytes must agree too, across the
        # profiles as well: a stream valid in both renders the same in both.
        outs = [o for profile in sorted(by_profile) for o in by_profile[profile]]
        first_name, first = outs[0]
        for name, o in outs[1:]:
            if o != first:
                raise AssertionError("%s and %s differ (%s)" % (first_name, name, _first_diff(o, first)))
        return results

    def output(self, data, profiles=("large", "small"), windows=True):
        """The common standard output of a stream that must succeed everywhere."""
        results = self.check(data, 0, profiles=profiles, windows=windows)
        return next(iter(results.values())).out


def _first_diff(a, b):
    if len(a) != len(b):
        return "lengths %d and %d" % (len(a), len(b))
    for i in range(len(a)):
        if a[i] != b[i]:
            return "first difference at byte %d: %d vs %d (pixel %d, channel %d)" % (i, a[i], b[i], i // 4, i % 4)
    return "equal"


def temp_file(data, suffix=".bin"):
    f = tempfile.NamedTemporaryFile(suffix=suffix, delete=False)
    f.write(data)
    f.close()
    return f.name


if __name__ == "__main__":
    # A library of the end-to-end tests; run directly it only explains itself.
    print(__doc__.strip())
    sys.exit(0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2)
