#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# What a screen reader finds in the reader through AT-SPI, on the session bus of the environment.
#   atspi_probe.py tree     prints the reader's accessible objects, one "role|name" a line
#   atspi_probe.py listen   prints "ready", then "name|role|name" for each accessible-name change
#                           of the reader's objects, until it is killed or 60 s have passed
import sys

import pyatspi
from gi.repository import GLib

APP = "sorin-reader"


def reader():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP:
            return app
    return None


def tree(node, depth=0):
    # The reader's tree is a few dozen objects; the depth bound only guards against a cycle.
    print(f"{node.getRoleName()}|{node.name}", flush=True)
    if depth < 30:
        for child in node:
            if child is not None:
                tree(child, depth + 1)


def main():
    app = reader()
    if app is None:
        print(f"no application {APP} on the accessibility bus", file=sys.stderr)
        return 2
    if sys.argv[1:] == ["tree"]:
        tree(app)
        return 0

    def changed(event):
        source = event.source
        if source is not None and source.getApplication().name == APP:
            print(f"name|{source.getRoleName()}|{source.name}", flush=True)

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
    GLib.timeout_add_seconds(60, pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    pyatspi.Registry.start()
    return 0


sys.exit(main())
