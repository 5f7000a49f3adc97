"""What a screen reader hears in the menus and in the variables list: every
move of the keyboard in the File menu, the card menu and the variables list
is one focus event naming the item the keyboard is on; a renamed variable is
heard by its new name. Where the keyboard stops, one node says it is focused
and says it can be: a sheet's combo box, the panel's selector, a folder in
the file tree.
"""

import os
import sys
import time

import pyatspi

import desktop as d
from desktop import describe, find, has, key, name, role, type_text

SITE_CSS = """:root {
    --brand: #3366ff;
    --gap: 4px;
    --wide: 10px;
}

.btn {
    color: var(--brand);
    margin: 4px;
}

.row {
    display: flex;
}
"""

checks = d.Checks("reader")




def move(app, keys, what, expect):
    """Presses keys; checks that one focus event is heard and that it names
    a node that satisfies expect(node); returns the name heard, or None."""
    d.settle(app)
    before = len(app.heard)
    key(*keys)
    d.wait_until(lambda: len(app.heard) > before and app.focused is not None and expect(app.focused), 4)
    d.settle(app)
    heard = app.heard[before:]
    texts = [text for text, _ in heard]
    checks.note("%s -> heard %s" % (what, "; ".join(texts) or "nothing"))
    checks.check("%s: one focus event" % what, len(heard) == 1, "heard %d: %s" % (len(heard), "; ".join(texts)))
    node = app.focused
    ok = bool(heard) and node is not None and expect(node) and heard[-1][0] == describe(node)
    checks.check("%s: the event names the item by name" % what, ok, describe(node))
    return name(node) if ok else None


def menu_item(node):
    return role(node) == "menu item" and bool(name(node).strip()) and has(node, pyatspi.STATE_SHOWING)


def walk_menu(app, open_keys, what, downs=4):
    """Opens a menu with open_keys and moves down it: each move heard once,
    by the item's name, never twice in a row the same."""
    names = [move(app, open_keys, "%s opens" % what, menu_item)]
    for i in range(downs):
        names.append(move(app, ("Down",), "%s, Down %d" % (what, i + 1), menu_item))
    shown = [n for n in names if n]
    checks.check("%s: each move names another item" % what,
                 len(shown) == len(names) and all(a != b for a, b in zip(shown, shown[1:])), str(names))
    key("Escape")
    d.settle(app)
    return names


def sidebar_new_menu(app):
    """The sidebar's New… menu, opened by a click on its button: each Down
    heard once, by the item's name."""
    button = d.wait_until(lambda: find(app, lambda n: name(n) == "New\u2026" and has(n, pyatspi.STATE_SHOWING)), 5)
    if not checks.check("the sidebar's New\u2026 button is on the screen", button is not None):
        return
    x, y, w, h = d.extents(button)
    d.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    d.wait_until(lambda: find(app, lambda n: role(n) == "menu item" and has(n, pyatspi.STATE_SHOWING)), 5)
    names = []
    for i in range(2):
        names.append(move(app, ("Down",), "the New\u2026 menu, Down %d" % (i + 1), menu_item))
    checks.check("the New\u2026 menu: each move names another item",
                 all(names) and names[0] != names[1], str(names))
    key("Escape")
    d.settle(app)


def variable_item(node):
    return role(node) == "list item" and ":" in name(node)


def variables_list(app):
    """Up, Down, Home and End in the variables list, each heard once by the
    variable's name and value."""
    move(app, ("ctrl+2",), "Ctrl+2", lambda n: variable_item(n) and name(n).startswith("--brand"))
    move(app, ("Down",), "Down in the variables", lambda n: variable_item(n) and name(n).startswith("--gap"))
    move(app, ("End",), "End in the variables", lambda n: variable_item(n) and name(n).startswith("--wide"))
    move(app, ("Up",), "Up in the variables", lambda n: variable_item(n) and name(n).startswith("--gap"))
    move(app, ("Home",), "Home in the variables",
         lambda n: variable_item(n) and name(n).startswith("--brand"))


def renamed_variable(app):
    """F2 on --brand, a new name, Return (the keyboard goes on to the value),
    Escape back to the list: the list's item is heard, and reads, by the new
    name."""
    d.settle(app)
    key("F2")
    d.wait_until(lambda: app.focused is not None and name(app.focused) == "Variable name", 5)
    d.settle(app)
    key("ctrl+a")
    type_text("--primary")
    key("Return")
    d.wait_until(lambda: app.focused is not None and name(app.focused) == "Variable value", 5)
    d.settle(app)
    d.screenshot("reader-variable-value")
    move(app, ("Escape",), "Escape after the rename",
         lambda n: variable_item(n) and name(n) == "--primary: #3366ff")
    move(app, ("Down",), "Down after the rename", lambda n: variable_item(n) and name(n).startswith("--gap"))
    move(app, ("Up",), "Up to the renamed variable",
         lambda n: variable_item(n) and name(n) == "--primary: #3366ff")
    listed = find(app, lambda n: variable_item(n) and name(n).startswith("--brand"))
    checks.check("no item still reads the old name", listed is None, describe(listed))


def dividers(app):
    """Only the windows are frames: a divider line reads as a separator."""
    inner = [describe(n) for window in app.windows() for n, level in d.walk(window) if level > 0 and role(n) == "frame"]
    checks.check("no node inside a window reads as a frame", not inner, "; ".join(inner[:5]))


def focus_is(app, accept, timeout=5):
    """The node with the keyboard once it satisfies accept, or the last one
    heard."""
    d.wait_until(lambda: app.focused is not None and accept(app.focused), timeout)
    d.settle(app)
    return app.focused


def focused_in(window):
    return [n for n, _ in d.walk(window, limit=800) if has(n, pyatspi.STATE_FOCUSED)]


def says_it_takes_the_keyboard(what, node):
    checks.check("%s says it can take the keyboard" % what,
                 node is not None and has(node, pyatspi.STATE_FOCUSED) and has(node, pyatspi.STATE_FOCUSABLE),
                 describe(node))


def sheet_combo_box(app):
    """In the New Ruleset sheet's Media Query box the keyboard is on one
    node: its text field, not the box as well."""
    key("ctrl+1")
    d.settle(app)
    key("ctrl+n")
    focus_is(app, lambda n: name(n) == "Selector")
    key("Tab")
    node = focus_is(app, lambda n: name(n).startswith("Media Query"))
    d.screenshot("reader-media-query-box")
    sheet = next((w for w in app.windows() if any(name(n).startswith("Media Query") and has(n, pyatspi.STATE_SHOWING)
                                                  for n, _ in d.walk(w, limit=800))), None)
    marked = [describe(n) for n in focused_in(sheet)] if sheet else []
    checks.check("the Media Query box: one node says it is focused", len(marked) == 1, "; ".join(marked))
    checks.check("the Media Query box: its text field has the keyboard",
                 node is not None and role(node) == "text" and has(node, pyatspi.STATE_FOCUSABLE), describe(node))
    key("Escape")
    d.settle(app)


def panel_selector(app):
    """Return on a card opens the panel's selector; Escape leaves the
    keyboard on the selector, which says it can take it."""
    key("ctrl+1", "Home")
    d.settle(app)
    key("Return")
    focus_is(app, lambda n: name(n) == "Selector")
    key("Escape")
    node = focus_is(app, lambda n: role(n) == "push button" and name(n).startswith("."))
    says_it_takes_the_keyboard("the panel's selector", node)


def folder_row(app):
    """The keyboard on the "sub" folder's row of the file tree: the row says
    it can take it, and shows it has it."""
    row = find(app, lambda n: name(n) == "site.css" and role(n) in ("table cell", "tree item")
               and has(n, pyatspi.STATE_SHOWING))
    if not checks.check("the file tree shows site.css", row is not None):
        return
    x, y, w, h = d.extents(row)
    d.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    focus_is(app, lambda n: name(n) == "site.css")
    for _ in range(3):
        if app.focused is not None and name(app.focused) == "sub":
            break
        key("Up")
        focus_is(app, lambda n: name(n) != "site.css", timeout=2)
    node = app.focused
    d.screenshot("reader-folder-row")
    checks.check("Up reaches the folder's row", node is not None and name(node) == "sub", describe(node))
    says_it_takes_the_keyboard("the folder's row", node)


def main():
    work, folder = d.site_folder("reader.", {"site.css": SITE_CSS})
    site = folder + "/site.css"
    os.makedirs(os.path.join(folder, "sub"))
    with open(os.path.join(folder, "sub", "more.css"), "w", encoding="utf-8") as more:
        more.write(".more { color: red; }\n")

    def body(app):
        if checks.check("the application opens the stylesheet", app.find()):
            d.wait_for_window(app)
            dividers(app)
            walk_menu(app, ("alt+f",), "the File menu")
            key("ctrl+1")
            d.settle(app)
            key("Home")
            d.settle(app)
            walk_menu(app, ("Menu",), "the card menu", downs=3)
            sidebar_new_menu(app)
            variables_list(app)
            renamed_variable(app)
            sheet_combo_box(app)
            panel_selector(app)
            folder_row(app)

    return d.run_checks(checks, work, lambda: d.Application([site], log="reader"), body)


if __name__ == "__main__":
    sys.exit(main())
