#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the direction of the includes between the source folders.

The layers, lowest first: core (no window, no application), window,
application. A file may include headers of its own layer and of the layers
below it, never above, so the layers include each other in no circle; no
header includes itself through others either. The tests of the core, which
run without a display, include no window or application header.

usage: check_layers.py SOURCE_ROOT [TEST_ROOT]
"""
import os
import re
import sys

LAYERS = ["core", "window", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(folder):
    top = folder.split("/")[0]
    return LAYERS.index(top) if top in LAYERS else None


def sources(root):
    for directory, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def includes(path, src_root):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for target in INCLUDE.findall(text):
        if os.path.isfile(os.path.join(src_root, target)):
            yield target


def find_cycle(edges):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src_root = argv[1]
    faults = []
    files = {}
    for rel, path in sources(src_root):
        own = layer_of(os.path.dirname(rel))
        files[rel] = set(includes(path, src_root))
        for target in files[rel]:
            theirs = layer_of(os.path.dirname(target))
            if own is not None and theirs is not None and theirs > own:
                faults.append(f"src/{rel} includes {target}: {LAYERS[own]} may not include "
                              f"{LAYERS[theirs]}")
    cycle = find_cycle(files)
    if cycle:
        faults.append("headers include each other in a circle: " + " -> ".join(cycle))

    if len(argv) == 3:
        for rel, path in sources(os.path.join(argv[2], "core")):
            for target in includes(path, src_root):
                if layer_of(os.path.dirname(target)) != LAYERS.index("core"):
                    faults.append(f"tests/core/{rel} includes {target}: the core's tests run "
                                  f"without windows")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
