#!/usr/bin/python3
"""Prints what a screen reader sees of a running program: its AT-SPI tree, as JSON.

    atspi_tree.py dump APP              the tree of the application named APP
    atspi_tree.py set-text APP ROLE NAME TEXT
                                        replaces the text of the editable node ROLE/NAME
    atspi_tree.py act APP ROLE NAME ACTION
                                        does the named action of the node ROLE/NAME

It reads the accessibility bus the environment leads to (AT_SPI_BUS_ADDRESS, else the session
bus's org.a11y.Bus). A node is {"role", "name", "states", "children"}, plus "text" for nodes
with text and "actions" for nodes with actions. A dump whose application is missing prints
{"apps": [names]} so that a waiting caller sees who is on the bus.
"""
import json
import sys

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


def describe(node, depth=0):
    states = node.getState()
    entry = {
        "role": node.getRoleName(),
        "name": node.name or "",
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
    }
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


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    for app in apps:
        if app is not None and app.name == name:
            return app, apps
    return None, apps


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


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, app_name = argv[1], argv[2]
    app, apps = application(app_name)
    if app is None:
        print(json.dumps({"apps": [a.name for a in apps if a is not None]}))
        return 0
    if command == "dump":
        print(json.dumps(describe(app)))
        return 0
    if command in ("set-text", "act") and len(argv) == 6:
        role, name, value = argv[3], argv[4], argv[5]
        node = find(app, role, name)
        if node is None:
            print(json.dumps({"error": f"no {role} named {name!r}"}))
            return 1
        if command == "set-text":
            ok = node.queryEditableText().setTextContents(value)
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
