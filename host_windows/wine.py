"""Wine for the tests of the Windows twins: a throw-away prefix, no debug output on standard error,
and a wine server started without the caller's pipes.

A wine server, and the prefix's background processes that the first program run starts, inherit the
standard streams of the run that started them and keep them open for as long as they live, so a test
that reads a program's output to its end would wait for them. `start` brings them up with their
streams on /dev/null before any test run. The first start in a new prefix creates it (about 11 s,
about 700 MB); a lock lets parallel test processes share one prefix.

    env = wine.start(prefix, exe)        # sets up the prefix and the server; the environment to run with
    subprocess.run([wine.WINE, exe], env=env, ...)
    wine.stop(prefix)                    # ends the server and the prefix's processes
"""
import fcntl
import os
import subprocess

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


def available():
    return os.path.exists(WINE) and os.path.exists(WINESERVER)


def environment(prefix):
    env = dict(os.environ)
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    return env


def start(prefix, exe, linger=None):
    """Starts the server for `prefix` (staying up `linger` seconds after the last program ends, or until
    `stop` when None) and runs `exe` once with empty input to bring up the background processes."""
    env = environment(prefix)
    os.makedirs(prefix, exist_ok=True)  # the server starts only in an existing prefix directory
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        persistence = "-p" if linger is None else "-p%d" % linger
        subprocess.run([WINESERVER, persistence], timeout=60, **quiet)  # fails harmlessly when one is up
        subprocess.run([WINE, exe], timeout=300, **quiet)
    return env


def stop(prefix):
    subprocess.run([WINESERVER, "-k"], env=environment(prefix), capture_output=True, timeout=60)
