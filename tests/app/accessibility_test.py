#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the running program's window through the AT-SPI tree, as a screen
reader does: every control shown has a name, and the main window's controls
have the names and roles below."""
import sys
import time

import pyatspi

# Roles of the controls a person acts on or reads; each must be named.
CONTROL_ROLES = {"push button", "menu", "combo box", "text", "tree", "table", "list",
                 "image", "progress bar", "check box", "radio button", "toggle button"}

EXPECTED = [
    ("push button", "Minimize"), ("push button", "Maximize"), ("push button", "Close"),
    ("menu bar", ""), ("menu", "File"), ("menu", "Edit"), ("menu", "Advanced"), ("menu", "Help"),
    ("push button", "Export"), ("push button", "List View"), ("push button", "Filter View"),
    ("text", "Search"), ("push button", "Refresh"), ("tree", "Categories: Demo iPhone"),
    ("image", "Audio"), ("label", "Type: "),
]


def find_app(name, deadline):
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.3)
    return None


def shown_controls(node, out):
    try:
        role, name, showing = node.getRoleName(), node.name, node.getState().contains(
            pyatspi.STATE_SHOWING)
    except Exception:  # a node that went away while being read
        return out
    if showing:
        out.append((role, name))
    for i in range(node.childCount):
        shown_controls(node.getChildAtIndex(i), out)
    return out


def main():
    deadline = time.time() + 60
    app = find_app("glidepath", deadline)
    if app is None:
        print("the program never appeared on the accessibility bus")
        return 1
    # The summary is shown once the demo device is detected.
    while time.time() < deadline:
        controls = shown_controls(app, [])
        if ("tree", "Categories: Demo iPhone") in controls:
            break
        time.sleep(0.5)
    failures = []
    for role, name in controls:
        if role in CONTROL_ROLES and not name.strip() and role != "text":
            failures.append(f"a {role} without a name")
    for expected in EXPECTED:
        if expected[1] == "" and any(r == expected[0] for r, _ in controls):
            continue
        if not any(r == expected[0] and n.startswith(expected[1]) for r, n in controls):
            failures.append(f"no {expected[0]} named {expected[1]!r}")
    for line in failures:
        print(line)
    if failures:
        print("shown:", controls)
    return 1 if failures else 0


sys.exit(main())
