#!/usr/bin/python3
"""Prints what a screen reader sees of a running program: its AT-SPI tree, as JSON.

    atspi_tree.py dump                  every application on the desktop: [tree, ...]
    atspi_tree.py set-text ROLE NAME TEXT
                                        replaces the text of the editable node ROLE/NAME
    atspi_tree.py act ROLE NAME ACTION  does the named action of the node ROLE/NAME
    atspi_tree.py key ROLE NAME KEYSYM  focuses the node ROLE/NAME and presses the key (an X
                                        keysym, as 0x20 for space) through the registry

It reads the accessibility bus the environment leads to (AT_SPI_BUS_ADDRESS, else the session
bus's org.a11y.Bus), as a screen reader does. A node is {"role", "name", "states",
"children"}, plus "text" for leaves and entries with text, "actions" for nodes with actions,
"description" for described ones, "attributes" for the live-region ones (live, container-live,
atomic, relevant) and "columns", the column headers' names, for tables.
The first node ROLE/NAME found, application by application, is the one acted on.
"""
import json
import sys
import time

import pyatspi

# Deeper than any page: the guard is against a cycle in a broken tree, not a limit on pages.
MAX_DEPTH = 60


def node_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def node_actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


# The object attributes a screen reader decides by whether a change is announced, and how.
LIVE_ATTRIBUTES = ("live", "container-live", "atomic", "relevant")


def live_attributes(node):
    try:
        pairs = (a.split(":", 1) for a in node.getAttributes() or [])
    except Exception:  # a node gone while it was read
        return {}
    return {k: v for k, v in (p for p in pairs if len(p) == 2) if k in LIVE_ATTRIBUTES}


def column_headers(node):
    """A table's column headers as its Table interface gives them, each read as Orca reads one:
    its name, else its text (WebKit names a header cell by its text only through Text)."""
    try:
        table = node.queryTable()
    except NotImplementedError:
        return None
    headers = []
    for i in range(table.nColumns):
        header = table.getColumnHeader(i)
        headers.append(None if header is None else header.name or node_text(header) or "")
    return headers


def describe(node, depth=0):
    states = node.getState()
    entry = {
        "role": node.getRoleName(),
        "name": node.name or "",
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
    }
    if node.description:
        entry["description"] = node.description
    live = live_attributes(node)
    if live:
        entry["attributes"] = live
    if entry["role"] == "table":
        headers = column_headers(node)
        if headers is not None:
            entry["columns"] = headers
    # Text of containers is their children's text again; only leaves and entries carry it.
    if node.childCount == 0 or entry["role"] == "entry":
        text = node_text(node)
        if text:
            entry["text"] = text
    actions = node_actions(node)
    if actions:
        entry["actions"] = actions
    if depth < MAX_DEPTH:
        children = []
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                children.append(describe(child, depth + 1))
        entry["children"] = children
    return entry


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [a for a in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if a is not None]


def find(node, role, name, depth=0):
    if node.getRoleName() == role and (node.name or "") == name:
        return node
    if depth >= MAX_DEPTH:
        return None
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        found = child is not None and find(child, role, name, depth + 1)
        if found:
            return found
    return None


def focus(node):
    """Gives the node the focus; typed keys go wherever the focus is when they arrive."""
    if not node.queryComponent().grabFocus():
        return False
    end = time.monotonic() + 20
    while not node.getState().contains(pyatspi.STATE_FOCUSED):
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def set_text(node, value):
    """Replaces an entry's text: through EditableText where the node has it, else as Orca's user
    does, by focusing the entry and typing through the registry (select all, then the text)."""
    try:
        return node.queryEditableText().setTextContents(value)
    except NotImplementedError:
        pass
    if not focus(node):
        return False
    # Control+A selects what is there, so the typing replaces it.
    control = 37  # the X keycode of Control_L on Xvfb's default keymap
    pyatspi.Registry.generateKeyboardEvent(control, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(0x61, None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(control, None, pyatspi.KEY_RELEASE)
    pyatspi.Registry.generateKeyboardEvent(0, value, pyatspi.KEY_STRING)
    return True


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "dump" and len(argv) == 2:
        print(json.dumps([describe(app) for app in applications()]))
        return 0
    if command in ("set-text", "act", "key") and len(argv) == 5:
        role, name, value = argv[2], argv[3], argv[4]
        node = next(filter(None, (find(app, role, name) for app in applications())), None)
        if node is None:
            print(json.dumps({"error": f"no {role} named {name!r}"}))
            return 1
        if command == "set-text":
            ok = set_text(node, value)
        elif command == "key":
            ok = focus(node)
            if ok:
                pyatspi.Registry.generateKeyboardEvent(int(value, 0), None, pyatspi.KEY_SYM)
        else:
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if value not in names:
                print(json.dumps({"error": f"{role} {name!r} has no action {value!r}", "actions": names}))
                return 1
            ok = action.doAction(names.index(value))
        print(json.dumps({"ok": bool(ok)}))
        return 0 if ok else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
