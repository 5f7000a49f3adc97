"""What a screen reader hears, move by move: every key that moves the
keyboard gives one focus event, and that event names the node that has the
keyboard, on the screen; the roles and states a screen reader reads of the
windows along the way (the tree walk of desktop.py); and the settings
window, opened from the menu by keys, over the window it came from.
"""

import os
import subprocess
import sys
import time

import pyatspi

import desktop as d
from desktop import describe, find, has, key, name, read, role, type_text

SITE_CSS = """:root {
    --brand: #336699;
}

.card {
    color: var(--brand);
    margin: 4px;
}

.row {
    display: flex;
    justify-content: center;
}
"""

checks = d.Checks("announce")




def one_move(app, keys, what, expect, events=1):
    """Presses keys and checks that the screen reader hears one focus event
    (or, where the application moves on by itself after the key, events
    distinct ones), naming a node on the screen that has the keyboard and
    satisfies expect(node); returns the focused node."""
    d.settle(app)
    before = len(app.heard)
    key(*keys)
    d.wait_until(lambda: app.focused is not None and len(app.heard) > before and expect(app.focused), 5)
    d.settle(app)
    heard = app.heard[before:]
    node = app.focused
    checks.note("%s -> heard %s" % (what, "; ".join(text for text, _ in heard) or "nothing"))
    texts = [text for text, _ in heard]
    if events == 1:
        checks.check("%s: one focus event" % what, len(heard) == 1, "heard %d: %s" % (len(heard), "; ".join(texts)))
    else:
        checks.check("%s: at most %d focus events, none twice" % (what, events),
                     1 <= len(heard) <= events and len(set(texts)) == len(texts), "; ".join(texts))
    checks.check("%s: the event names the node with the keyboard" % what,
                 node is not None and has(node, pyatspi.STATE_FOCUSED) and expect(node)
                 and heard and heard[-1][0] == describe(node), describe(node))
    hidden = [text for text, showing in heard if not showing]
    checks.check("%s: nothing hidden is announced" % what, not hidden, "; ".join(hidden))
    return node


def window_named(app, title):
    for window in app.window_ids():
        try:
            found = subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True,
                                   text=True).stdout.strip()
        except Exception:
            continue
        if found == title:
            return window
    return None


def opening_a_folder(folder):
    """The folder chooser, then the folder's window: the keyboard lands once,
    on the file tree, and no hidden button of the welcome screen is heard."""
    app = d.Application(log="announce-open")
    try:
        if not checks.check("the application shows a window", app.find()):
            return
        d.settle(app)
        key("ctrl+o")
        dialog = d.wait_until(lambda: find(app, lambda n: role(n) in ("dialog", "file chooser")
                                           and has(n, pyatspi.STATE_SHOWING)), 10)
        if not checks.check("Ctrl+O opens the folder chooser", dialog is not None):
            return
        d.settle(app)
        type_text(folder)
        # The keyboard lands on the file tree; the folder's file is chosen
        # a moment later, once it is read, and the tree's row with it.
        one_move(app, ("Return",), "Return in the folder chooser",
                 lambda n: name(n) == "Files" or name(n).endswith(".css") or role(n) == "table cell", events=2)
    finally:
        app.stop()


def cards_tabs_and_panel(app):
    # No card is chosen yet: the keyboard is on the column itself.
    one_move(app, ("ctrl+1",), "Ctrl+1", lambda n: role(n) == "list item" or name(n) == "Rulesets")
    d.print_counts(checks, app, "cards")
    one_move(app, ("ctrl+2",), "Ctrl+2", lambda n: role(n) == "list item" and ":" in name(n))
    d.print_counts(checks, app, "variables")
    d.screenshot("announce-variables")
    one_move(app, ("ctrl+3",), "Ctrl+3", lambda n: name(n) == "Code")
    one_move(app, ("ctrl+1",), "Ctrl+1 again", lambda n: role(n) == "list item")

    # Into the panel and along a declaration's fields.
    one_move(app, ("Return",), "Return on a card", lambda n: name(n) == "Selector")
    one_move(app, ("Tab",), "Tab from the selector", lambda n: has(n, pyatspi.STATE_EDITABLE))
    one_move(app, ("Tab",), "Tab from a name field", lambda n: has(n, pyatspi.STATE_EDITABLE))
    one_move(app, ("Tab",), "Tab from a value field", lambda n: has(n, pyatspi.STATE_EDITABLE))
    # The first Escape closes the suggestion list, the second the row.
    key("Escape")
    one_move(app, ("Escape",), "Escape in a name field", lambda n: role(n) == "list item")
    d.print_counts(checks, app, "property panel")
    d.screenshot("announce-panel")


def flexbox_editor(app):
    """The flexbox editor of justify-content: center: its options are radio
    buttons, the one in use checked."""
    one_move(app, ("ctrl+1",), "Ctrl+1 for the flexbox row", lambda n: role(n) == "list item")
    one_move(app, ("End",), "End in the cards", lambda n: name(n) == ".row")
    # The screen reader's own way in: the row's button, pressed through
    # its action.
    button = d.wait_until(lambda: find(app, lambda n: name(n) == "Visual controls" and
                                       has(n, pyatspi.STATE_SHOWING)), 5)
    if not checks.check("justify-content's row offers the flexbox editor", button is not None):
        return
    try:
        action = button.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
    except Exception as error:  # no press action
        checks.check("the flexbox editor's button can be pressed", False, str(error))
        return
    popover = d.wait_until(lambda: find(app, lambda n: role(n) == "dialog" and name(n) == "Flexbox"
                                        and has(n, pyatspi.STATE_SHOWING)), 5)
    d.settle(app)
    d.screenshot("announce-flexbox")
    if not checks.check("the flexbox editor opens", popover is not None):
        return
    options = [n for n, _ in d.walk(popover) if name(n) in ("flex-start", "center", "flex-end")]
    checked = [name(n) for n in options if has(n, pyatspi.STATE_CHECKED)]
    checks.check("the flexbox options are radio buttons",
                 options and all(role(n) == "radio button" for n in options), "; ".join(describe(n) for n in options))
    checks.check("the option in use says it is checked", checked == ["center"], str(checked))
    d.print_counts(checks, app, "flexbox editor")
    key("Escape")
    d.settle(app)


def preferences(app):
    """Preferences from the Edit menu by keys: a dialog over the window, the
    keyboard on its first box with the frame shown."""
    key("Escape", "Escape", "ctrl+1")
    d.settle(app)
    main = app.window_ids()
    main_frame = d.window_geometry(main[0]) if main else None
    key("alt+e")
    # The menu's letter goes to the menu once it is on the screen, however
    # long a busy machine takes to show it.
    d.wait_until(lambda: find(app, lambda n: role(n) == "menu item" and name(n).replace("&", "").startswith(
        "Preferences") and has(n, pyatspi.STATE_SHOWING)), 5)
    d.settle(app, quiet=0.3)
    key("e")
    dialog = d.wait_until(lambda: find(app, lambda n: name(n) == "Preferences" and has(n, pyatspi.STATE_SHOWING)), 5)
    d.settle(app)
    d.screenshot("announce-preferences")
    checks.check("Preferences is a dialog", dialog is not None and role(dialog) == "dialog", describe(dialog))
    checks.check("Preferences opens with the keyboard on its first box",
                 app.focused is not None and role(app.focused) == "check box" and has(app.focused, pyatspi.STATE_FOCUSED),
                 describe(app.focused))
    window = window_named(app, "Preferences")
    if window is not None and main_frame is not None:
        x, y, w, h = d.window_geometry(window)
        mx, my, mw, mh = main_frame
        centre = (x + w // 2, y + h // 2)
        checks.check("Preferences opens over its window",
                     mx <= centre[0] <= mx + mw and my <= centre[1] <= my + mh and (x, y) != (0, 0),
                     "at %d,%d, the window at %d,%d %dx%d" % (x, y, mx, my, mw, mh))
    else:
        checks.check("Preferences opens over its window", False, "no window to measure")
    if dialog is not None:
        d.print_counts(checks, app, "preferences")
    key("Escape")
    d.settle(app)


def close_prompt(app, site):
    """The close prompt: the keyboard on one button, the row of buttons not
    marked focused beside it."""
    key("ctrl+3")
    d.settle(app)
    key("ctrl+End")
    type_text("/* x */")
    key("ctrl+w")
    alert = d.wait_until(lambda: find(app, lambda n: role(n) in ("alert", "dialog") and
                                      has(n, pyatspi.STATE_SHOWING) and "Save" in name(n) + " ".join(
                                          name(c) for c, _ in d.walk(n, limit=100))), 5)
    d.settle(app)
    d.screenshot("announce-close-prompt")
    if not checks.check("Ctrl+W asks about the unsaved file", alert is not None):
        return
    marked = [describe(n) for n, _ in d.walk(alert, limit=200) if has(n, pyatspi.STATE_FOCUSED)]
    checks.check("one node of the prompt says it is focused", len(marked) == 1, "; ".join(marked))
    d.print_counts(checks, app, "close prompt")
    key("Escape")
    d.settle(app)


def main():
    work, folder = d.site_folder("announce.", {"site.css": SITE_CSS})
    site = os.path.join(folder, "site.css")

    def start():
        opening_a_folder(folder)
        return d.Application([site], log="announce")

    def body(app):
        if checks.check("the application opens the stylesheet", app.find()):
            d.wait_until(lambda: app.focused is not None, 10)
            d.settle(app)
            cards_tabs_and_panel(app)
            flexbox_editor(app)
            preferences(app)
            close_prompt(app, site)

    return d.run_checks(checks, work, start, body)


if __name__ == "__main__":
    sys.exit(main())
