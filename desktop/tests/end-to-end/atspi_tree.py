#!/usr/bin/env python3
"""Reads a running program's accessibility tree through AT-SPI, as a screen reader does.

Usage: atspi_tree.py PID
Prints one JSON object: whether the program's application is on the accessibility bus, whether
its web content is in the tree, the tree's list and tree items (role, name, states) and the
objects holding the focus. The accessibility bus is found as every AT-SPI client finds it
(AT_SPI_BUS_ADDRESS, else the session bus's org.a11y.Bus).
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# A bound on the walk: a page of a few tasks holds some hundred objects.
MAX_OBJECTS = 20000
# The roles of a list's or a tree's items.
ITEM_ROLES = {Atspi.Role.LIST_ITEM, Atspi.Role.TREE_ITEM, Atspi.Role.TABLE_ROW}


def states_of(accessible):
    """The object's states by their AT-SPI names ("checked", "expanded", "focused"...)."""
    return sorted(state.value_nick for state in accessible.get_state_set().get_states())


def describe(accessible):
    return {
        "role": accessible.get_role_name(),
        "name": accessible.get_name() or "",
        "states": states_of(accessible),
    }


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except GLib.Error:
            continue
    return None


def walk(root):
    """Yields every object under root, depth first, in the tree's order."""
    stack = [root]
    seen = 0
    while stack and seen < MAX_OBJECTS:
        accessible = stack.pop()
        seen += 1
        yield accessible
        try:
            count = accessible.get_child_count()
            children = [accessible.get_child_at_index(i) for i in range(count)]
        except GLib.Error:
            continue
        stack.extend(child for child in reversed(children) if child is not None)


def main():
    pid = int(sys.argv[1])
    Atspi.init()
    # A busy machine's program may take seconds to answer.
    Atspi.set_timeout(10000, 10000)
    result = {"application": False, "web": False, "items": [], "focused": []}
    application = application_of(pid)
    if application is not None:
        result["application"] = True
        for accessible in walk(application):
            try:
                role = accessible.get_role()
                if role == Atspi.Role.DOCUMENT_WEB:
                    result["web"] = True
                if role in ITEM_ROLES:
                    result["items"].append(describe(accessible))
                if accessible.get_state_set().contains(Atspi.StateType.FOCUSED):
                    result["focused"].append(describe(accessible))
            except GLib.Error:
                continue
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
