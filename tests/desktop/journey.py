"""The whole job with the keyboard alone, on a real display, read through the
accessibility tree at every step: open a folder through Ctrl+O's dialog,
pick a file, move to the cards, select several, edit a value, add a
property, delete a property, pick a colour in the colour editor, rename a
variable, type on the code tab, save, close the window through its prompt;
then the file on disk. Not one mouse event is sent.
"""

import os
import shutil
import sys
import time

import pyatspi

import desktop as d
from desktop import describe, find, has, key, name, read, role, type_text

SITE_CSS = """:root {
    --brand: #336699;
    --gap: 4px;
}

.card {
    color: var(--brand);
    margin: 4px;
    padding: 1px;
}

.title {
    margin: 2px;
    font-weight: 700;
}

.note {
    background-color: #ffffff;
}
"""

OTHER_CSS = """.other {
    color: red;
}
"""

checks = d.Checks("journey")




def say_focus(app, step, expect=None):
    """The node with the focus once the keys have had their effect: when
    expect is given, after waiting (at most five seconds) for a focused node
    that satisfies it, as a slow machine may take a while."""
    if expect is not None:
        d.wait_until(lambda: app.focused is not None and expect(app.focused), 5)
    node = d.settle(app, 0.25, 4.0)
    marked = [describe(n) for n in app.focused_nodes()] if os.environ.get("JOURNEY_DEBUG") else []
    checks.note("%s -> focus on %s%s" % (step, describe(node), (" (tree: %s)" % marked) if marked else ""))
    return node


def press_until(app, accept, keys=("Tab",), limit=40):
    """Presses keys until the focused node satisfies accept(node); returns it
    or None after limit presses."""
    for _ in range(limit):
        node = d.settle(app, 0.25, 4.0)
        if node is not None and has(node, pyatspi.STATE_FOCUSED) and accept(node):
            return node
        if not app.alive():
            return None
        key(*keys)
    return None




def inside(node, role_name=None, node_name=None):
    for parent in d.ancestors(node):
        if (role_name is None or role(parent) == role_name) and (node_name is None or name(parent) == node_name):
            return True
    return False


def window_title(app):
    for window in app.windows():
        if role(window) == "frame":
            return name(window)
    return ""


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except Exception:
        return None


WIDE_SAVED = 'content: "\U0001F600 ex"'


def edit_by_code_points(node):
    """Edits the code as a screen reader or an on-screen keyboard does, beside
    a character outside the Basic Multilingual Plane and an accent: offsets
    count code points, as Python's strings do."""
    try:
        text = node.queryText()
        editable = node.queryEditableText()
    except Exception as error:
        checks.check("the code's text is editable through the accessibility bus", False, str(error))
        return
    added = '\n.wide { content: "\U0001F600B e\u0301x"; }\n'
    # Qt's bridge cuts the text to the length counted in UTF-16 units, not
    # in characters as the call means it: give it that count.
    editable.insertText(text.characterCount, added, len(added.encode("utf-16-le")) // 2)
    whole = d.wait_until(lambda: (lambda t: t if added.strip() in t else None)(text_of(node) or ""), 5) or ""
    checks.check("the code's character count is in code points", text.characterCount == len(whole),
                 "%d for %d" % (text.characterCount, len(whole)))
    letter = whole.find("\U0001F600B") + 1
    checks.check("the text at an offset is the character there", text.getText(letter, letter + 1) == "B",
                 repr(text.getText(letter, letter + 1)))
    editable.deleteText(letter, letter + 1)
    whole = text_of(node) or ""
    accent = whole.find("e\u0301x") + 1
    editable.deleteText(accent, accent + 1)
    whole = text_of(node) or ""
    checks.check("deleting by code points takes the letter after an emoji and an accent alone",
                 WIDE_SAVED in whole, repr(whole[-60:]))


def focus_count_check(app, where):
    marked = app.focused_nodes()
    checks.check("one node marked focused (%s)" % where, len(marked) == 1,
                 "; ".join(describe(n) for n in marked))


def main():
    work, folder = d.site_folder("journey.", {"site.css": SITE_CSS, "other.css": OTHER_CSS})
    site = os.path.join(folder, "site.css")

    session = Session(d.Application(log="journey"))
    try:
        run(session, folder, site)
    finally:
        for app in session.all:
            app.stop()
        # A launch that died has its own failing check; its report says where.
        for app in session.all:
            if app.died:
                checks.note("%s: %s" % (os.path.basename(app.log_path), app.crash_lines()))
        reports = [app.sanitizer_report() for app in session.all if not app.died and app.sanitizer_report()]
        checks.check("no sanitizer report", not reports, ", ".join(reports))
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


class Session:
    """The application under test, started again when it died on a known
    failure so that the rest of the journey is still walked."""

    def __init__(self, app):
        self.app = app
        self.all = [app]

    def relaunch(self, arguments):
        self.app = d.Application(arguments, log="journey-%d" % (len(self.all) + 1))
        self.all.append(self.app)
        return self.app.find()


def run(session, folder, site):
    app = session.app
    if not checks.check("the application shows a window on the accessibility bus", app.find()):
        return
    say_focus(app, "start")
    d.print_counts(checks, app, "welcome screen")
    d.screenshot("journey-01-welcome")

    # Open the folder through Ctrl+O's dialog, typing its path.
    key("ctrl+o")
    dialog = d.wait_until(lambda: find(app, lambda n: role(n) in ("dialog", "file chooser")
                                       and has(n, pyatspi.STATE_SHOWING)), 10)
    node = say_focus(app, "Ctrl+O")
    checks.check("Ctrl+O opens the folder dialog with the keyboard in it",
                 dialog is not None and node is not None and inside(node, node_name=name(dialog)),
                 describe(dialog))
    d.screenshot("journey-02-folder-dialog")
    type_text(folder)
    key("Return")
    opened = d.wait_until(lambda: find(app, lambda n: name(n) == "Files" and has(n, pyatspi.STATE_SHOWING))
                          and not find(app, lambda n: role(n) in ("dialog", "file chooser")), 15)
    checks.check("the folder dialog opens the typed folder", opened)

    # The keyboard goes on from the window the dialog leaves: Tab moves out
    # of the file tree (on to the sidebar's buttons).
    node = say_focus(app, "folder open")
    key("Tab")
    after = say_focus(app, "Tab", lambda n: not inside(n, node_name="Files"))
    moved = checks.check("Tab moves on after the folder dialog closes",
                         after is not None and not inside(after, node_name="Files"), describe(after))
    if not moved:
        checks.note("the keyboard is stuck: the application starts again on the folder for the remaining steps")
        app.stop()
        if not session.relaunch([folder]):
            return
        app = session.app

    # Pick site.css in the file tree with the arrow keys.
    node = press_until(app, lambda n: inside(n, node_name="Files") or name(n) == "Files")
    checks.check("Tab reaches the file tree", node is not None, describe(node))
    for _ in range(6):
        if "site.css" in window_title(app):
            break
        key("Down")
        d.settle(app, 0.25, 4.0)
    node = say_focus(app, "Down in the file tree")
    checks.check("the arrow keys pick a file", "site.css" in window_title(app), window_title(app))
    checks.check("the focused file row is named by its file", "site.css" in name(node), describe(node))
    focus_count_check(app, "file tree")

    # The cards and the panel: select several, edit a value, add and delete
    # a property, pick a colour.
    cards_and_panel(app)
    if not checks.check("the application lives through the keys in the cards and the panel", app.alive()):
        checks.note("the application died: the rest of the cards and panel steps are not walked; "
                    "it starts again on the stylesheet for the remaining steps")
        app.died = True
        if not session.relaunch([site]):
            return
        app = session.app
        if not app.wait_focus(lambda r, n: True, 10):
            key("Tab")

    # Rename a variable.
    key("ctrl+2")
    node = say_focus(app, "Ctrl+2", lambda n: name(n) == "Variables" or inside(n, node_name="Variables"))
    checks.check("Ctrl+2 puts the keyboard in the variables", node is not None and
                 (name(node) == "Variables" or inside(node, node_name="Variables")), describe(node))
    key("Down", "Home")
    node = say_focus(app, "Down, Home", lambda n: name(n).startswith("--brand"))
    checks.check("the variable reads as name and value", name(node) == "--brand: #336699", describe(node))
    key("F2")
    node = say_focus(app, "F2", lambda n: name(n) == "Variable name")
    checks.check("F2 renames the variable", name(node) == "Variable name", describe(node))
    key("ctrl+a")
    type_text("--accent")
    key("Return")
    renamed = d.wait_until(lambda: find(app, lambda n: name(n) == "--accent: #336699"), 5)
    say_focus(app, "--accent, Return")
    checks.check("the renamed variable is in the list", renamed is not None)

    # Type on the code tab.
    key("ctrl+3")
    node = say_focus(app, "Ctrl+3", lambda n: name(n) == "Code")
    checks.check("Ctrl+3 puts the keyboard in the code", name(node) == "Code" and role(node) == "text",
                 describe(node))
    checks.check("the code view is multi-line", node is not None and has(node, pyatspi.STATE_MULTI_LINE),
                 describe(node))
    focus_count_check(app, "code tab")
    key("ctrl+End", "Return")
    type_text(".extra { color: blue; }")
    key("Return")
    text = text_of(node) or ""
    checks.check("what is typed is in the code's text", ".extra { color: blue; }" in text)
    edit_by_code_points(node)
    d.screenshot("journey-06-code")

    d.print_counts(checks, app, "code tab")

    # Save.
    key("ctrl+s")
    saved = d.wait_until(lambda: ".extra" in read(site), 5)
    checks.check("Ctrl+S writes the file", saved)
    checks.check("edits through the accessible text reach the file whole", WIDE_SAVED in read(site),
                 read(site)[-120:])

    # One more edit, then close the window through its prompt: Save.
    type_text("/* last */")
    key("ctrl+w")
    alert = d.wait_until(lambda: find(app, lambda n: role(n) in ("alert", "dialog") and
                                      has(n, pyatspi.STATE_SHOWING) and "Save" in text_all(n)), 5)
    node = say_focus(app, "Ctrl+W", lambda n: role(n) == "push button")
    d.screenshot("journey-07-close-prompt")
    checks.check("Ctrl+W asks about the unsaved file", alert is not None, describe(alert))
    prompt = text_all(alert) if alert is not None else ""
    checks.check("the close prompt speaks of closing, not quitting", "quitting" not in prompt, prompt[:160])
    checks.check("the prompt has the keyboard on a button", node is not None and role(node) == "push button",
                 describe(node))
    node = press_until(app, lambda n: role(n) == "push button" and name(n).replace("&", "") == "Save", limit=6)
    checks.check("Tab reaches the prompt's Save button", node is not None, describe(node))
    key("space")
    closed = d.wait_until(lambda: not app.alive() or not [w for w in app.windows()
                                                           if role(w) == "frame" and has(w, pyatspi.STATE_SHOWING)], 10)
    checks.check("Save in the prompt closes the window", closed)

    # The file on disk holds every edit.
    text = read(site)
    # What the window showed done is on disk: the steps that did not get so
    # far have failing checks of their own.
    done = {name for name, passed, state, _ in checks.results if passed and state.startswith("PASS")}
    expected = ["--accent: #336699;", "--gap: 4px;", "color: var(--accent);", ".extra", "color: blue;", "/* last */"]
    if "a value typed over Mixed shows in the panel" in done:
        expected.append("margin: 8px;")
    if "the colour typed in the editor reaches the property" in done:
        expected.append("background-color: #ff8800;")
    elif "the new property is in the panel" in done:
        expected.append("background-color: #ffffff;")
    missing = [e for e in expected if e not in text]
    checks.check("the file on disk holds every edit", not missing, "missing %s in:\n%s" % (missing, text))
    if "Delete on a focused row deletes its property" in done:
        checks.check("the deleted property is gone from disk", "padding: 1px" not in text)
    if "a value typed over Mixed shows in the panel" in done:
        checks.check("margin was set on both selected rulesets", text.count("margin: 8px;") == 2, text)
    checks.check("the title rule keeps its own declarations", ".title {" in text and "font-weight: 700;" in text)



def commit(app, row_name):
    """Return in a field, and once more when the first Return went to the
    open suggestion list, as a user does; the row named row_name or None."""
    for _ in range(2):
        key("Return")
        row = d.wait_until(lambda: find(app, lambda n: name(n) == row_name), 2)
        if row is not None or not app.alive():
            return row
    return None


def escape(app, accept):
    """Escape, and once more when the first one closed the open suggestion
    list, as a user does; the focused node once it satisfies accept, or the
    focused node after the second Escape."""
    for _ in range(2):
        key("Escape")
        node = d.wait_until(lambda: app.focused if app.focused is not None and accept(app.focused) else None, 2)
        if node is not None or not app.alive():
            return node
    return app.focused


def in_cards(node):
    return node is not None and (name(node) == "Rulesets" or inside(node, node_name="Rulesets"))


def cards_and_panel(app):
    """The steps on the cards and in the panel; they stop where the
    application dies."""
    key("ctrl+1")
    node = say_focus(app, "Ctrl+1", in_cards)
    checks.check("Ctrl+1 puts the keyboard in the cards", in_cards(node), describe(node))
    if not in_cards(node):
        node = press_until(app, in_cards)
        checks.check("Tab reaches the cards", node is not None, describe(node))

    # Select .card, then .title with it.
    key("Home", "Down")
    node = say_focus(app, "Home, Down", lambda n: name(n) == ".card")
    if not app.alive():
        return None
    checks.check("a focus event names the card the arrow keys reach",
                 role(node) == "list item" and name(node) == ".card", describe(node))
    key("shift+Down")
    node = say_focus(app, "Shift+Down", lambda n: name(n) == ".title")
    d.screenshot("journey-03-cards")
    if not app.alive():
        return None
    checks.check("a focus event names the card Shift+Down adds",
                 role(node) == "list item" and name(node) == ".title", describe(node))
    column = find(app, lambda n: name(n) == "Rulesets" and role(n) == "list")
    cards = d.children(column) if column is not None else []
    card_names = [name(c) for c in cards]
    checks.check("the card column is a list of cards named by their selector",
                 card_names[:4] == [":root", ".card", ".title", ".note"], "%s: %s" % (describe(column), card_names))
    selected = [name(c) for c in cards if has(c, pyatspi.STATE_SELECTED)]
    checks.check("the selected cards say so", selected == [".card", ".title"], str(selected))
    focus_count_check(app, "cards")

    # Edit the value both share: margin reads "Mixed". With several cards
    # chosen Tab goes on to the panel's first row, the one they share.
    key("Tab")
    node = say_focus(app, "Tab from several cards", lambda n: name(n).startswith("margin: "))
    checks.check("Tab from several cards reaches the panel's first row", name(node).startswith("margin: "),
                 describe(node))
    node = press_until(app, lambda n: name(n).startswith("margin: "))
    if not app.alive():
        return None
    checks.check("Tab reaches the shared declaration in the panel", node is not None, describe(node))
    checks.check("the shared declaration reads as Mixed", name(node) == "margin: Mixed", describe(node))
    if not has(node, pyatspi.STATE_EDITABLE):
        key("Return")
    node = say_focus(app, "on to margin's value")
    checks.check("the keyboard is in margin's value", has(node, pyatspi.STATE_EDITABLE), describe(node))
    key("ctrl+a")
    type_text("8px")
    edited = commit(app, "margin: 8px")
    say_focus(app, "8px, Return")
    if not app.alive():
        return None
    checks.check("a value typed over Mixed shows in the panel", edited is not None)
    d.screenshot("journey-04-mixed-edited")

    # Back to the cards: .card alone, then the panel's selector field.
    key("ctrl+1")
    node = say_focus(app, "Ctrl+1")
    if not in_cards(node):
        press_until(app, in_cards)
    key("Up")
    node = say_focus(app, "Up", lambda n: name(n) == ".card")
    if not app.alive():
        return None
    checks.check("Up selects the card above", name(node) == ".card", describe(node))
    key("Return")
    node = say_focus(app, "Return in the cards", lambda n: name(n) == "Selector")
    checks.check("Return in the cards reaches the selector field", name(node) == "Selector", describe(node))

    # Add a property.
    key("ctrl+k")
    node = say_focus(app, "Ctrl+K", lambda n: name(n) == "New property name")
    checks.check("Ctrl+K opens the new property's name field", name(node) == "New property name", describe(node))
    type_text("background-color")
    key("Tab")
    node = say_focus(app, "name, Tab", lambda n: name(n) == "New property value")
    checks.check("Tab goes on to the new property's value", name(node) == "New property value", describe(node))
    type_text("#ffffff")
    added = commit(app, "background-color: #ffffff")
    say_focus(app, "value, Return")
    if not app.alive():
        return None
    checks.check("the new property is in the panel", added is not None)

    # Delete a property: Delete on padding's row. Return left another blank
    # new-property row open, the last stop of the panel, where Tab goes on
    # to the value editors: Escape closes it with the keyboard on the last
    # declaration, and padding's row is before that one.
    node = escape(app, lambda n: name(n) == "background-color: #ffffff")
    say_focus(app, "Escape in the blank new property")
    checks.check("Escape in a blank new property leaves the keyboard on the last declaration",
                 name(node) == "background-color: #ffffff", describe(node))
    node = press_until(app, lambda n: name(n) == "padding: 1px", keys=("shift+Tab",), limit=10)
    checks.check("Shift+Tab reaches a property row", node is not None, describe(node))
    key("Delete")
    gone = d.wait_until(lambda: find(app, lambda n: name(n) == "padding: 1px") is None, 5)
    say_focus(app, "Delete on the row")
    if not app.alive():
        return None
    checks.check("Delete on a focused row deletes its property", gone)

    # Pick a colour in the colour editor of background-color.
    node = press_until(app, lambda n: name(n) == "Pick Color", limit=30)
    checks.check("Tab reaches the colour swatch", node is not None, describe(node))
    key("space")
    popover = d.wait_until(lambda: find(app, lambda n: role(n) == "dialog" and "olo" in name(n)
                                        and has(n, pyatspi.STATE_SHOWING)), 5)
    node = say_focus(app, "Space on the swatch")
    d.screenshot("journey-05-colour-editor")
    if not app.alive():
        return None
    checks.check("the colour editor is a named dialog in the tree", popover is not None and name(popover),
                 describe(popover))
    checks.check("the colour editor opens with the keyboard in its named hex field",
                 popover is not None and inside(node, node_name=name(popover)) and
                 has(node, pyatspi.STATE_EDITABLE) and name(node) != "", describe(node))
    if popover is not None:
        swatches = [n for n, _ in d.walk(popover) if name(n).startswith("#") and
                    role(n) in ("push button", "toggle button", "radio button", "list item", "table cell")]
        checks.check("palette swatches are named by their colour, not by a hex code alone", not swatches,
                     "%d swatches named by hex alone" % len(swatches))
    key("ctrl+a")
    type_text("#ff8800")
    key("Return")
    picked = d.wait_until(lambda: find(app, lambda n: name(n) == "background-color: #ff8800"), 5)
    if find(app, lambda n: role(n) == "dialog" and has(n, pyatspi.STATE_SHOWING)):
        key("Escape")
    say_focus(app, "#ff8800, Return")
    if not app.alive():
        return None
    checks.check("the colour typed in the editor reaches the property", picked is not None)
    return True


def text_all(node):
    parts = []
    for n, _ in d.walk(node, limit=200):
        parts.append(name(n))
        if role(n) == "label":
            parts.append(text_of(n) or "")
    return " ".join(p for p in parts if p)


if __name__ == "__main__":
    sys.exit(main())
