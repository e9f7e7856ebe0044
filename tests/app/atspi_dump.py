#!/usr/bin/env python3
"""Dumps the accessible tree of the running Ramelo window through AT-SPI (pyatspi): one line
per node, "role | name | value | states", and checks the controls against a table.

usage: atspi_dump.py PID                 (exit 0 when every row of the table holds)
       atspi_dump.py PID --names NAME...  (exit 0 when the window shows each of the names)
"""
import sys
import time

import pyatspi


def find_app(pid, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    for window in app:
                        if window is not None and window.name == "Ramelo for Windows":
                            return window
            except Exception:
                pass
        time.sleep(0.5)
    return None


def value_of(node):
    try:
        v = node.queryValue()
    except NotImplementedError:
        v = None
    if v is not None:
        return "%g [%g..%g]" % (v.currentValue, v.minimumValue, v.maximumValue)
    try:
        t = node.queryText()
        return repr(t.getText(0, -1))
    except NotImplementedError:
        return ""


def walk(node, depth=0, out=None):
    if out is None:
        out = []
    states = node.getState()
    flags = [n for n, s in (("editable", pyatspi.STATE_EDITABLE), ("checked", pyatspi.STATE_CHECKED),
                            ("focusable", pyatspi.STATE_FOCUSABLE)) if states.contains(s)]
    out.append((depth, node.getRoleName(), node.name, node.description, value_of(node), flags, node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)
    return out


def line(depth, role, name, desc, val, flags):
    return "  " * depth + " | ".join([role, name, val, ",".join(flags)])


# The main window under the C locale, control by control: role, name, value (None: not
# checked) and the states that must be there (a leading "-": must not be there).
MAIN = [
    ("image", "Tree picture", None, []),
    ("text", "Trunk width value", "'20'", ["-editable"]),
    ("text", "Trunk length value", "'135'", ["-editable"]),
    ("text", "Side-branch length value", "'75'", ["-editable"]),
    ("text", "Spread angle value", "'36'", ["-editable"]),
    ("text", "Change of the spread value", "'87.0'", ["-editable"]),
    ("text", "Centre-branch length value", "'100'", ["-editable"]),
    ("slider", "Trunk width", "20 [1..60]", ["focusable"]),
    ("slider", "Trunk length", "135 [3..400]", ["focusable"]),
    ("slider", "Side-branch length", "75 [10..150]", ["focusable"]),
    ("slider", "Spread angle", "36 [1..150]", ["focusable"]),
    ("slider", "Change of the spread", "870 [500..1500]", ["focusable"]),
    ("slider", "Centre-branch length", "100 [10..300]", ["focusable"]),
    ("radio button", "緑葉", None, ["checked"]),
    ("radio button", "紅葉", None, ["-checked"]),
    ("radio button", "花", None, ["-checked"]),
    ("check box", "付ける", None, ["-checked"]),
    ("check box", "長さのゆらぎ", None, ["checked"]),
    ("check box", "広がりのゆらぎ", None, ["checked"]),
    ("check box", "時々枝が折れる", None, ["-checked"]),
    ("check box", "枝がくねる", None, ["-checked"]),
    ("radio button", "枝2本", None, ["checked"]),
    ("radio button", "枝3本", None, ["-checked"]),
    ("radio button", "左右交互", None, ["-checked"]),
    ("radio button", "枝上向き", None, ["-checked"]),
    ("radio button", "下向き", None, ["-checked"]),
    ("radio button", "普通", None, ["checked"]),
    ("push button", "About Ramelo", None, ["focusable"]),
    ("text", "Number of levels", "'5'", ["-editable"]),
    ("push button", "枝を増やす", None, ["focusable"]),
    ("push button", "枝を減らす", None, ["focusable"]),
    ("push button", "書き直す", None, ["focusable"]),
    ("push button", "Preset A", None, ["focusable"]),
    ("push button", "Preset B", None, ["focusable"]),
    ("push button", "Preset C", None, ["focusable"]),
    ("push button", "Preset D", None, ["focusable"]),
    ("push button", "保存／読み込み", None, ["focusable"]),
]

STATES = {"editable": pyatspi.STATE_EDITABLE, "checked": pyatspi.STATE_CHECKED,
          "focusable": pyatspi.STATE_FOCUSABLE}

errors = []


def check(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        errors.append(what)


def controls(nodes):
    """The named nodes and the value boxes: everything but frames, fillers and labels."""
    return [n for n in nodes if n[1] not in ("frame", "filler", "label")]


def check_table(nodes, table):
    found = {(n[1], n[2]): n for n in controls(nodes)}
    for role, name, value, states in table:
        n = found.get((role, name))
        check("%s '%s' is there" % (role, name), n is not None)
        if n is None:
            continue
        if value is not None:
            check("%s '%s' reads %s (%s)" % (role, name, value, n[4]), n[4] == value)
        have = n[6].getState()
        for s in states:
            want = not s.startswith("-")
            check("%s '%s' %s %s" % (role, name, "is" if want else "is not", s.lstrip("-")),
                  have.contains(STATES[s.lstrip("-")]) == want)
    # Every control of the window is in the table, and has a name.
    listed = {(r, n) for r, n, _, _ in table}
    for n in controls(nodes):
        check("%s '%s' is in the table" % (n[1], n[2]), (n[1], n[2]) in listed)


def node(nodes, role, name):
    for n in nodes:
        if n[1] == role and n[2] == name:
            return n[6]
    return None


def wait_until(seconds, test):
    deadline = time.time() + seconds
    while time.time() < deadline:
        result = test()
        if result:
            return result
        time.sleep(0.2)
    return None


def press(accessible):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def top_windows(app_window):
    return [w for w in app_window.parent if w is not None]


def main():
    pid = int(sys.argv[1])
    if len(sys.argv) > 2:
        # --names NAME...: only that the window shows these names (another language).
        window = find_app(pid)
        if window is None:
            print("FAIL no accessible window 'Ramelo for Windows' of process %d" % pid)
            return 1
        names = {n[2] for n in walk(window)}
        for name in sys.argv[3:]:
            check("the window shows '%s'" % name, name in names)
        return 1 if errors else 0
    window = find_app(pid)
    if window is None:
        print("FAIL no accessible window 'Ramelo for Windows' of process %d" % pid)
        return 1
    nodes = walk(window)
    for d, role, name, desc, val, flags, _ in nodes:
        print(line(d, role, name, desc, val, flags))
    check_table(nodes, MAIN)
    picture = node(nodes, "image", "Tree picture")
    check("the picture is described", picture is not None and
          picture.description == "Tree, 5 levels, two-way")

    # A reader sets a slider: the window takes it as the user's change.
    bar = node(nodes, "slider", "Trunk width")
    bar.queryValue().currentValue = 33.0
    box = node(nodes, "text", "Trunk width value")
    check("setting the slider to 33 shows 33 in its box",
          wait_until(10, lambda: box.queryText().getText(0, -1) == "33") is not None)

    # The favourites dialog: each row names its slot.
    press(node(nodes, "push button", "保存／読み込み"))
    dialog = wait_until(20, lambda: next((w for w in top_windows(window)
                                          if w.name == "Save your favorite trees"), None))
    check("the favourites dialog opens", dialog is not None)
    if dialog is not None:
        d_nodes = walk(dialog)
        for d, role, name, desc, val, flags, _ in d_nodes:
            print(line(d, role, name, desc, val, flags))
        for n in range(1, 11):
            check("row %d: 'Clear %02d'" % (n, n), node(d_nodes, "push button", "Clear %02d" % n))
            field = node(d_nodes, "text", "Name of slot %d" % n)
            check("row %d: 'Name of slot %d', read-only" % (n, n), field is not None and
                  not field.getState().contains(pyatspi.STATE_EDITABLE))
            check("row %d: 'Save %02d', 'Read %02d'" % (n, n, n),
                  node(d_nodes, "push button", "Save %02d" % n) and
                  node(d_nodes, "push button", "Read %02d" % n))
        emblem = node(d_nodes, "push button", "About Ramelo")
        check("the dialog's emblem is a button", emblem is not None)
        close = node(d_nodes, "push button", "Close")
        press(close)
        check("Close closes the dialog", wait_until(20, lambda: all(
            w.name != "Save your favorite trees" for w in top_windows(window))) is not None)

    # The emblem opens the about box; its OK button closes it.
    press(node(nodes, "push button", "About Ramelo"))
    about = wait_until(20, lambda: next((w for w in top_windows(window)
                                         if w.name == "Ramelo"), None))
    check("the emblem opens the about box", about is not None)
    if about is not None:
        a_nodes = walk(about)
        for d, role, name, desc, val, flags, _ in a_nodes:
            print(line(d, role, name, desc, val, flags))
        check("the about box tells the program",
              any("Ramelo for Windows" in (n[2] + n[4]) for n in a_nodes))
        ok = node(a_nodes, "push button", "OK")
        check("the about box has its OK button", ok is not None)
        if ok is not None:
            press(ok)
            check("OK closes the about box", wait_until(20, lambda: all(
                w.name != "Ramelo" for w in top_windows(window))) is not None)

    print("%d failure(s)" % len(errors))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
