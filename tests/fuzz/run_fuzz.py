#!/usr/bin/env python3
"""Runs a fuzz target of the sanitizer build for the tests.

    run_fuzz.py smoke FUZZER CORPUS_DIR DICT RUNS WORK_DIR
        every seed of CORPUS_DIR, then RUNS mutated inputs with a fixed seed; new inputs go to a fresh
        WORK_DIR/new, a failing input to WORK_DIR (libFuzzer's artifact prefix).
    run_fuzz.py replay FUZZER DIR
        every *.vs file of DIR once (the regression inputs); exits with the skip status 77 when DIR
        holds none.
    run_fuzz.py compare PROGRAM REFERENCE DIR...
        every file of the DIRs through PROGRAM and through the reference renderer REFERENCE (the plain
        per-pixel paths): both must end with the same status and write the same bytes.

Fails on any sanitizer report, crash, broken promise of the fuzz target, or input that runs longer
than the timeout (libFuzzer's own checks), and prints libFuzzer's closing figures.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

TIMEOUT_SECONDS = 300  # per input; a run at the full work budget takes well under a minute
RSS_LIMIT_MB = 4096
SKIP_STATUS = 77  # nothing ran: ctest reports the test as skipped


def run(cmd):
    print(" ".join(cmd), flush=True)
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "abort_on_error=1:detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    text = proc.stdout.decode("utf-8", "replace")
    lines = text.splitlines()
    bad = [l for l in lines if "ERROR:" in l or "runtime error:" in l or ("vosh fuzz: " in l and "runs:" not in l)]
    for l in lines:
        if l.startswith("#") and ("INITED" in l or "DONE" in l) or l.startswith("vosh fuzz:") or l.startswith("Done"):
            print(l)
    if proc.returncode != 0 or bad:
        print(text[-20000:])
        print("FAILED: status %d" % proc.returncode)
        return 1
    return 0


def outcome(program, path):
    with open(path, "rb") as f:
        p = subprocess.run([program], stdin=f, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT_SECONDS)
    return p.returncode, p.stdout


def compare(program, reference, directories):
    files = sorted(os.path.join(d, f) for d in directories if os.path.isdir(d) for f in os.listdir(d)
                   if os.path.isfile(os.path.join(d, f)))
    if not files:
        print("no inputs in %s: nothing compared" % ", ".join(directories))
        return SKIP_STATUS
    differ = []
    with concurrent.futures.ThreadPoolExecutor(min(8, os.cpu_count() or 4)) as ex:
        jobs = {ex.submit(lambda f: (outcome(program, f), outcome(reference, f)), f): f for f in files}
        for job in concurrent.futures.as_completed(jobs):
            (s1, o1), (s2, o2) = job.result()
            if s1 != s2 or o1 != o2:
                differ.append("%s: status %d / %d, %d / %d bytes%s" % (jobs[job], s1, s2, len(o1), len(o2),
                                                                       "" if o1 == o2 else ", bytes differ"))
    statuses = "%d inputs" % len(files)
    print("%s compared with the reference renderer: %d differ" % (statuses, len(differ)))
    for d in sorted(differ)[:20]:
        print("  " + d)
    return 1 if differ else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "smoke" and len(argv) == 7:
        fuzzer, corpus, dictionary, runs, work = argv[2], argv[3], argv[4], int(argv[5]), argv[6]
        seeds = [f for f in os.listdir(corpus) if os.path.isfile(os.path.join(corpus, f))]
        if not seeds:
            print("no seeds in %s" % corpus)
            return 1
        new = os.path.join(work, "new")
        shutil.rmtree(new, ignore_errors=True)
        os.makedirs(new)
        return run([fuzzer, "-seed=1", "-runs=%d" % (len(seeds) + runs), "-timeout=%d" % TIMEOUT_SECONDS,
                    "-rss_limit_mb=%d" % RSS_LIMIT_MB, "-dict=" + dictionary, "-print_final_stats=1",
                    "-artifact_prefix=" + os.path.join(work, ""), new, corpus])
    if len(argv) == 4 and argv[1] == "replay":
        fuzzer, directory = argv[2], argv[3]
        files = sorted(os.path.join(directory, f) for f in os.listdir(directory)
                       if os.path.isfile(os.path.join(directory, f)) and f.endswith(".vs"))
        if not files:
            print("no inputs (*.vs) in %s: nothing replayed" % directory)
            return SKIP_STATUS
        return run([fuzzer, "-timeout=%d" % TIMEOUT_SECONDS, "-rss_limit_mb=%d" % RSS_LIMIT_MB] + files)
    if len(argv) >= 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4:])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
