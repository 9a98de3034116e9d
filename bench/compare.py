#!/usr/bin/env python3
"""Times the renderer against cairo on the same scenes, as whole processes writing into /dev/null.

For every scene the x86-64 twin (build/bin/render_large) renders the scene's stream and the cairo
program (build/bench/cairo_scenes, bench/cairo_scenes.c) draws the same geometry into an image
surface of the same size, converts it to RGBA and writes the same number of bytes. Each round runs
three processes: the two scenes and the renderer's empty frame of the same size, in one order and
in the next round the reverse, so that drift of the machine's speed affects both sides alike. Reported per scene, from the
medians of the rounds:

- the whole-process ratio renderer / cairo, with the min-max of the rounds' pair ratios (the noise);
- each side's drawing cost in milliseconds, and their ratio: for the renderer its scene minus its
  empty frame; for cairo the drawing's own time inside the process (cairo_scenes --time), because
  its conversion of a surface that nothing was drawn into pays the first touch of every page that
  the drawing pays otherwise, so that scene minus empty frame comes out negative for large frames;
- for the scenes drawn twice, the cost of the second pass over pages already present, in
  nanoseconds per pixel.

The fixed cost of a small frame (start-up check, header, one write of a 1 x 1 frame) is the median
CPU time (user + system) of the renderer's process minus that of a static process that only starts
and exits (bench/exit_only.c).

    python3 bench/compare.py [--runs N] [--only NAME] [--build DIR] [--program PATH] [--write LABEL]
    python3 bench/compare.py --check     # every scene once: statuses and byte counts, no timing

--write LABEL puts the table into bench/README.md under the heading "Against cairo: LABEL",
replacing an earlier table of that label.
"""
import argparse
import datetime
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)
from layers_bench import layer_scene  # noqa: E402
import scenes  # noqa: E402
from vstream import Stream  # noqa: E402


def twice(make):
    def build():
        s, pixels = make()
        first = s.records[0]
        s.add(first.copy())
        return s, 2 * pixels
    return build


# name (as in bench/cairo_scenes.c), title, stream and pixels visited. A scene for a further record
# kind: one line here and one function in cairo_scenes.c.
SCENES = [
    ("full_frame_translucent", "full-frame 4096 x 4096 translucent rounded rect with border",
     lambda: scenes.full_frame_rect(0.6)),
    ("full_frame_opaque", "the same, opaque", lambda: scenes.full_frame_rect(1.0)),
    ("small_rects", "1,000 small rounded rects, 256 x 256", scenes.small_rects),
    ("triangle_fan", "fan of 64 antialiased triangles, 1024 x 1024", scenes.triangle_fan),
    ("plain_layer", "plain layer, 1000 x 1000", lambda: (layer_scene(1000, {}), 1000 * 1000)),
    ("glyphs_nearest", "3,000 glyph masks 8 x 12, nearest, 176 x 120", lambda: scenes.text("nearest")),
    ("glyphs_bilinear", "the same, bilinear at a quarter-pixel offset", lambda: scenes.text("bilinear")),
    ("glyphs_rotated", "the same, each turned (the renderer visits the whole frame)",
     lambda: scenes.text("rotated")),
    ("full_frame_translucent_twice", "full-frame translucent rect drawn twice",
     twice(lambda: scenes.full_frame_rect(0.6))),
    ("full_frame_opaque_twice", "full-frame opaque rect drawn twice", twice(lambda: scenes.full_frame_rect(1.0))),
]
SECOND_PASS = {"full_frame_translucent_twice": "full_frame_translucent", "full_frame_opaque_twice": "full_frame_opaque"}


def run(cmd, stdin_path):
    """Wall seconds, CPU seconds (user + system), exit status and standard error of one process."""
    with open(stdin_path, "rb") as f, open(os.devnull, "wb") as out, tempfile.TemporaryFile() as err:
        t = time.perf_counter()
        p = subprocess.Popen(cmd, stdin=f, stdout=out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t
        p.returncode = os.waitstatus_to_exitcode(status)  # reaped here: Popen must not wait again
        err.seek(0)
        return wall, usage.ru_utime + usage.ru_stime, p.returncode, err.read()


def output_size(cmd, stdin_path):
    with open(stdin_path, "rb") as f:
        p = subprocess.run(cmd, stdin=f, stdout=subprocess.PIPE)
    return p.returncode, len(p.stdout)


class Times:
    def __init__(self):
        self.scene, self.empty, self.drawing = [], [], []


def measure(program, cairo, name, stream_path, empty_path, null_path, runs):
    """Rounds of three processes (the renderer's scene, cairo's scene, the renderer's empty frame),
    in one order and then the reverse; returns the renderer's and cairo's times."""
    ours, theirs = Times(), Times()
    jobs = [
        (ours.scene, [program], stream_path),
        (theirs.scene, [cairo, "--time", name], null_path),
        (ours.empty, [program], empty_path),
    ]
    for k in range(runs):
        order = jobs if k % 2 == 0 else jobs[::-1]
        for times, cmd, path in order:
            wall, cpu, status, err = run(cmd, path)
            if status != 0:
                raise SystemExit("%s exited with %d" % (" ".join(cmd), status))
            times.append(wall)
            if times is theirs.scene:
                theirs.drawing.append(int(err.split()[-1]) * 1e-9)
    return ours, theirs


def ms(v):
    return "%.1f" % (v * 1e3) if v >= 0.0095 else "%.2f" % (v * 1e3)


def fixed_cost(program, exit_only, tmp, runs):
    """Median CPU and wall seconds of a 1 x 1 frame, and of a process that only starts and exits."""
    frame = os.path.join(tmp, "one.bin")
    Stream("legacy", width=1, height=1).write(frame)
    cpu, wall, base_cpu, base_wall = [], [], [], []
    for _ in range(runs):
        w, c, s, _ = run([program], frame)
        if s != 0:
            raise SystemExit("1 x 1 frame exited with %d" % s)
        wall.append(w)
        cpu.append(c)
        w, c, s, _ = run([exit_only], frame)
        base_wall.append(w)
        base_cpu.append(c)
    return (statistics.median(cpu), statistics.median(wall), statistics.median(base_cpu),
            statistics.median(base_wall))


def check(program, cairo, tmp):
    """Every scene once on both sides: status 0 and the same number of bytes; returns the failures."""
    bad = []
    null = os.path.join(tmp, "null.bin")
    open(null, "wb").close()
    for name, title, make in SCENES:
        s, _ = make()
        path = os.path.join(tmp, name + ".bin")
        s.write(path)
        a = output_size([program], path)
        b = output_size([cairo, name], null)
        e = output_size([cairo, "--empty", name], null)
        want = (0, 4 * s.width * s.height)
        for what, got in (("renderer", a), ("cairo", b), ("cairo empty", e)):
            if got != want:
                bad.append("%s: %s gave status %d and %d bytes, expected %d bytes" % (name, what, got[0], got[1],
                                                                                        want[1]))
    return bad


def table(program, cairo, runs, only, tmp):
    null = os.path.join(tmp, "null.bin")
    open(null, "wb").close()
    rows, results = [], {}
    for name, title, make in SCENES:
        if only and only not in name:
            continue
        s, pixels = make()
        sp, ep = os.path.join(tmp, name + ".bin"), os.path.join(tmp, name + ".empty.bin")
        s.write(sp)
        Stream(s.revision, width=s.width, height=s.height).write(ep)
        ours, theirs = measure(program, cairo, name, sp, ep, null, runs)
        pairs = [a / b for a, b in zip(ours.scene, theirs.scene)]
        med = statistics.median
        ours_cost = med(ours.scene) - med(ours.empty)
        theirs_cost = med(theirs.drawing)
        results[name] = (ours_cost, theirs_cost, s.width * s.height)
        rows.append("| %s | %.2f | %.2f-%.2f | %s | %s | %s | %s | %s |" % (
            title, med(pairs), min(pairs), max(pairs), ms(med(ours.scene)), ms(med(theirs.scene)), ms(ours_cost),
            ms(theirs_cost), "%.2f" % (ours_cost / theirs_cost) if theirs_cost > 0 else "-"))
        print(rows[-1], flush=True)
    second = []
    for twice_name, once_name in SECOND_PASS.items():
        if twice_name in results and once_name in results:
            a2, b2, px = results[twice_name]
            a1, b1, _ = results[once_name]
            second.append("| %s | %.2f | %.2f |" % (once_name.replace("_", " "), (a2 - a1) * 1e9 / px,
                                                    (b2 - b1) * 1e9 / px))
    return rows, second


def write_readme(label, text):
    path = os.path.join(HERE, "README.md")
    with open(path) as f:
        readme = f.read()
    heading = "### Against cairo: %s\n" % label
    block = heading + "\n" + text.rstrip("\n") + "\n\n"
    pattern = re.compile(r"^### Against cairo: %s\n.*?(?=^### |^## |\Z)" % re.escape(label), re.S | re.M)
    if pattern.search(readme):
        readme = pattern.sub(lambda _: block, readme, count=1)
    else:
        readme = readme.rstrip("\n") + "\n\n" + block
    readme = readme.rstrip("\n") + "\n"
    with open(path, "w") as f:
        f.write(readme)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--only")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--program", help="the renderer (default: BUILD/bin/render_large)")
    ap.add_argument("--cairo", help="the cairo program (default: BUILD/bench/cairo_scenes)")
    ap.add_argument("--write", metavar="LABEL", help="write the table into bench/README.md under LABEL")
    ap.add_argument("--check", action="store_true", help="run every scene once, check statuses and sizes")
    args = ap.parse_args()
    program = args.program or os.path.join(args.build, "bin", "render_large")
    cairo = args.cairo or os.path.join(args.build, "bench", "cairo_scenes")
    exit_only = os.path.join(args.build, "bench", "exit_only")
    for p in (program, cairo, exit_only):
        if not os.access(p, os.X_OK):
            print("compare.py: %s is missing (build it first)" % p, file=sys.stderr)
            return 77 if args.check else 2
    tmp = tempfile.mkdtemp()
    if args.check:
        bad = check(program, cairo, tmp)
        for b in bad:
            print(b, file=sys.stderr)
        print("%d scenes, %d failed" % (len(SCENES), len(bad)))
        return 1 if bad else 0
    print("| scene | renderer / cairo | min-max | renderer ms | cairo ms | renderer drawing ms | cairo drawing ms"
          " | drawing ratio |")
    rows, second = table(program, cairo, args.runs, args.only, tmp)
    cpu, wall, base_cpu, base_wall = fixed_cost(program, exit_only, tmp, max(5 * args.runs, 101))
    fixed = ("1 x 1 frame: %.3f ms CPU (%.3f ms wall) per process; a static process that only starts and exits "
             "(bench/exit_only.c): %.3f ms CPU (%.3f ms wall); the fixed cost of a small frame (start-up check, "
             "header, one write): %.3f ms CPU." % (cpu * 1e3, wall * 1e3, base_cpu * 1e3, base_wall * 1e3,
                                                   (cpu - base_cpu) * 1e3))
    print(fixed)
    for line in second:
        print(line)
    if args.write:
        text = ("Measured %s on %s (%d cores), %d rounds (orders alternating), whole processes into /dev/null; "
                "medians, and the min-max of the rounds' pair ratios as the noise. Drawing: the renderer's scene "
                "minus its empty frame, cairo's own drawing time (see compare.py).\n\n" % (
                    datetime.date.today().isoformat(), platform.machine(), os.cpu_count(), args.runs))
        text += ("| scene | renderer / cairo | min-max | renderer ms | cairo ms | renderer drawing ms | cairo drawing "
                 "ms | drawing ratio |\n|---|---|---|---|---|---|---|---|\n")
        text += "\n".join(rows) + "\n"
        if second:
            text += ("\nSecond pass over pages already present (drawn twice minus drawn once), ns per pixel:\n\n"
                     "| rect | renderer | cairo |\n|---|---|---|\n" + "\n".join(second) + "\n")
        text += "\n" + fixed + "\n"
        write_readme(args.write, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
