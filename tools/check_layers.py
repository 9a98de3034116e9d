#!/usr/bin/env python3
"""Checks that the task's folders call each other without cycles.

Each folder of the task (runtime, support, stream, stream/state, compose, shapes, backdrop,
host_windows) is a node; an #include "a/b.h" in a file of folder X is an edge from X to the folder
of a/b.h (stream/state counts as its own folder). The edges must form no cycle, and stream/state and
support must call nothing but themselves and each other in that order (support calls only support).

Usage: check_layers.py [ROOT]   exit 0 when the graph is acyclic, 1 with the cycle otherwise."""
import os
import re
import sys

FOLDERS = ["runtime", "support", "stream", "stream/state", "compose", "shapes", "backdrop", "host_windows"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    parts = path.split("/")
    if len(parts) >= 3 and parts[0] == "stream" and parts[1] == "state":
        return "stream/state"
    return parts[0] if parts[0] in FOLDERS else None


def edges(root):
    graph = {f: set() for f in FOLDERS}
    for top in ["runtime", "support", "stream", "compose", "shapes", "backdrop", "host_windows"]:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp", ".S")):
                    continue
                path = os.path.join(dirpath, name)
                src = folder_of(os.path.relpath(path, root).replace(os.sep, "/"))
                with open(path, encoding="utf-8") as f:
                    for inc in INCLUDE.findall(f.read()):
                        dst = folder_of(inc)
                        if dst and dst != src:
                            graph[src].add(dst)
    return graph


def find_cycle(graph):
    state, stack = {}, []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for m in sorted(graph[n]):
            if state.get(m) == 1:
                return stack[stack.index(m):] + [m]
            if m not in state:
                c = visit(m)
                if c:
                    return c
        stack.pop()
        state[n] = 2
        return None

    for n in FOLDERS:
        if n not in state:
            c = visit(n)
            if c:
                return c
    return None


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    graph = edges(root)
    cycle = find_cycle(graph)
    bad = [d for d in graph["support"]] + [d for d in graph["stream/state"] if d != "support"]
    for f in FOLDERS:
        print("%-13s -> %s" % (f, ", ".join(sorted(graph[f])) or "-"))
    if cycle:
        print("cycle: " + " -> ".join(cycle))
        return 1
    if bad:
        print("support/ and stream/state/ may include only support/: they include " + ", ".join(sorted(bad)))
        return 1
    print("no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
