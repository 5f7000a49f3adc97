"""Where the keyboard goes, on a real display: a tab switched with the mouse
gives the keyboard to its view; Escape leaves it on the control or its row
(the filter field, the panel's selector and value fields); Tab gets past
the New Ruleset sheet's media query box; a refused inline rename left for
another card ends with the old name and gives the canvas its keys back;
Return on rulesets that share nothing lands in the add row; Escape puts a
dragged card back; F9 hides and shows the sidebar; Shift+Tab from the
file tree reaches Sort Alphabetically; Left and Right fold and unfold a
group of variables; a suggestion taken by Return closes its list, so a new
property takes two Returns in its value. Judged by the accessible focus and
the file's text.
"""

import os
import sys
import time

import pyatspi

import desktop as d
from desktop import describe, extents, find, has, key, name, read, role, type_text

SITE_CSS = """.alpha {
    color: red;
}

.beta {
    margin: 4px;
}

.gamma {
    padding: 2px;
}

.delta {
    --pad: 2px;
    --gap: 4px;
}
"""

checks = d.Checks("keys")




def focus_is(app, accept, timeout=5.0):
    """The focused node once it satisfies accept, or the last one."""
    d.wait_until(lambda: app.focused is not None and has(app.focused, pyatspi.STATE_FOCUSED) and accept(app.focused),
                 timeout)
    return d.settle(app)




def card(node):
    return role(node) == "list item" and any(name(a) == "Rulesets" for a in d.ancestors(node))


def shown(app, accept):
    return find(app, lambda n: accept(n) and has(n, pyatspi.STATE_SHOWING))


def click(node, dx=0.5, dy=0.5):
    box = extents(node)
    if not box:
        return False
    x, y, w, h = box
    d.xdotool("mousemove", str(int(x + w * dx)), str(int(y + h * dy)), "click", "1")
    d.pump(0.1)
    return True


def card_names(app):
    return [name(n) for n, _ in d.walk(shown(app, lambda n: name(n) == "Rulesets" and role(n) == "list"))
            if role(n) == "list item"]


def clicked_tabs(app):
    """Variables, then Rulesets, by the mouse: the cards have the keyboard."""
    key("ctrl+1", "Home")
    d.settle(app)
    for tab in ("Variables", "Rulesets"):
        button = shown(app, lambda n: name(n) == tab and role(n) == "page tab")
        checks.check("the %s tab button is on the screen" % tab, button is not None)
        if button is not None:
            click(button)
            d.settle(app)
    node = focus_is(app, card)
    checks.check("a tab clicked gives the keyboard to its view", node is not None and card(node), describe(node))
    before = name(node)
    key("Down")
    node = focus_is(app, lambda n: card(n) and name(n) != before)
    checks.check("Down then moves among the cards", node is not None and card(node) and name(node) != before,
                 describe(node))


def escapes(app):
    """Escape in the filter field, the panel's selector field and a value
    field: the keyboard stays on the control or its row."""
    key("ctrl+f")
    focus_is(app, lambda n: has(n, pyatspi.STATE_EDITABLE))
    type_text("zz")
    key("Escape")
    node = focus_is(app, card)
    checks.check("Escape in the filter leaves the keyboard on the cards", node is not None and card(node),
                 describe(node))

    key("Home", "Return")
    node = focus_is(app, lambda n: name(n) == "Selector")
    checks.check("Return on a card opens the selector field", name(node) == "Selector", describe(node))
    type_text("x")
    key("Escape")
    node = focus_is(app, lambda n: name(n) != "Selector")
    checks.check("Escape in the selector field leaves the keyboard on the selector",
                 node is not None and ".alpha" in name(node) and not has(node, pyatspi.STATE_EDITABLE),
                 describe(node))

    # The media row, then the first declaration's row.
    for _ in range(3):
        key("Tab")
        node = d.settle(app)
        if node is not None and name(node).startswith("color"):
            break
    checks.check("Tab from the selector reaches the first row", name(node).startswith("color"), describe(node))
    key("F2")
    node = focus_is(app, lambda n: name(n) == "Property value")
    checks.check("F2 on the row edits its value", name(node) == "Property value", describe(node))
    key("Escape")
    node = focus_is(app, lambda n: name(n) != "Property value")
    if node is not None and name(node) == "Property value":  # the suggestions closed first
        key("Escape")
        node = focus_is(app, lambda n: name(n) != "Property value")
    checks.check("Escape in a value field leaves the keyboard on its row",
                 node is not None and name(node).startswith("color"), describe(node))
    key("F2")
    node = focus_is(app, lambda n: name(n) == "Property value")
    checks.check("F2 on the row edits its value again", name(node) == "Property value", describe(node))
    key("Escape")
    d.settle(app)
    if app.focused is not None and name(app.focused) == "Property value":
        key("Escape")
        d.settle(app)


def new_ruleset_sheet(app):
    """Tab moves on from the media query box of the New Ruleset sheet."""
    key("ctrl+1")
    d.settle(app)
    key("ctrl+n")
    node = focus_is(app, lambda n: name(n) == "Selector")
    checks.check("Ctrl+N opens the sheet on its selector", name(node) == "Selector", describe(node))
    key("Tab")
    node = focus_is(app, lambda n: name(n).startswith("Media Query"))
    checks.check("Tab reaches the media query box", name(node).startswith("Media Query"), describe(node))
    key("Tab")
    node = focus_is(app, lambda n: not name(n).startswith("Media Query"))
    checks.check("Tab moves on from the media query box", node is not None and not name(node).startswith(
        "Media Query"), describe(node))
    key("Escape")
    d.settle(app)


def refused_rename(app, site):
    """Rename by the card menu, type "{", click another card: the old name
    stays, no field is left open, and Delete works on the cards again."""
    key("ctrl+1", "Home")
    d.settle(app)
    key("Menu")
    focus_is(app, lambda n: role(n) == "menu item")
    key("Return")
    node = focus_is(app, lambda n: has(n, pyatspi.STATE_EDITABLE))
    checks.check("the card menu's Rename opens the field", has(node, pyatspi.STATE_EDITABLE), describe(node))
    key("End")
    type_text(" {")
    other = shown(app, lambda n: card(n) and name(n).startswith(".gamma"))
    click(other)
    node = focus_is(app, card)
    d.screenshot("keys-refused-rename")
    checks.check("a refused rename left for another card leaves the keyboard on the cards",
                 node is not None and card(node), describe(node))
    names = card_names(app)
    checks.check("the refused rename keeps the old name", any(n.startswith(".alpha") for n in names)
                 and not any("{" in n for n in names), str(names))
    checks.check("no rename field stays open",
                 shown(app, lambda n: has(n, pyatspi.STATE_EDITABLE) and card(n.parent) if n.parent else False)
                 is None)
    key("Delete")
    d.wait_until(lambda: not any(n.startswith(".gamma") for n in card_names(app)), 5)
    checks.check("Delete works on the cards again", not any(n.startswith(".gamma") for n in card_names(app)),
                 str(card_names(app)))
    key("ctrl+z")
    d.wait_until(lambda: any(n.startswith(".gamma") for n in card_names(app)), 5)
    d.settle(app)


def sharing_nothing(app):
    """Two cards that share no declaration, Return: the add row."""
    key("ctrl+1", "Home", "shift+Down", "Return")
    node = focus_is(app, lambda n: has(n, pyatspi.STATE_EDITABLE) and any(
        name(a) == "New Property" for a in d.ancestors(n)))
    checks.check("Return on rulesets sharing nothing goes to the add row",
                 node is not None and any(name(a) == "New Property" for a in d.ancestors(node)), describe(node))
    key("Escape")
    d.settle(app)
    if app.focused is not None and has(app.focused, pyatspi.STATE_EDITABLE):
        key("Escape")
        d.settle(app)


def tab_in_the_add_row(app):
    """A new property "color" with a blank value: Tab opens the colour
    editor, Escape comes back, the next Tab moves on from the value field
    (to the row's next control) without opening anything."""
    key("ctrl+1", "Home", "ctrl+k")
    focus_is(app, lambda n: has(n, pyatspi.STATE_EDITABLE) and any(name(a) == "New Property" for a in d.ancestors(n)))
    type_text("color")
    key("Escape")  # the suggestions
    d.settle(app)
    key("Return")
    d.settle(app)
    key("Tab")
    editor = d.wait_until(lambda: shown(app, lambda n: role(n) == "dialog"), 5)
    checks.check("Tab on a blank value opens the colour editor", editor is not None)
    key("Escape")
    node = focus_is(app, lambda n: any(name(a) == "New Property" for a in d.ancestors(n)))
    checks.check("Escape comes back to the value", node is not None and any(
        name(a) == "New Property" for a in d.ancestors(node)), describe(node))
    key("Tab")
    node = focus_is(app, lambda n: name(n) != "New property value")
    checks.check("the next Tab moves on from the value", node is not None and name(node) != "New property value"
                 and not shown(app, lambda n: role(n) == "dialog"), describe(node))
    key("ctrl+1")
    d.settle(app)


def dragged_card_back(app, site):
    """A card dragged with the mouse, Escape, release: nothing moves."""
    key("ctrl+1")
    d.settle(app)
    before = card_names(app)
    first = shown(app, lambda n: card(n) and name(n).startswith(".alpha"))
    box = extents(first)
    if not checks.check("the first card is on the screen", box is not None):
        return
    x, y, w, h = box
    cx, cy = int(x + w / 2), int(y + h / 2)
    d.xdotool("mousemove", str(cx), str(cy), "mousedown", "1")
    for step in range(1, 6):
        d.xdotool("mousemove", str(cx), str(cy + step * h // 2))
        d.pump(0.05)
    key("Escape")
    d.xdotool("mouseup", "1")
    d.pump(0.3)
    d.settle(app)
    checks.check("Escape puts a dragged card back", card_names(app) == before, "%s -> %s" % (before, card_names(app)))
    key("ctrl+s")
    d.wait_until(lambda: read(site) == SITE_CSS, 5)
    checks.check("the file is as it was", read(site) == SITE_CSS, read(site))


def to_file_tree(app):
    """Ctrl+Tab, pane by pane, until the file tree has the keyboard."""
    node = d.settle(app)
    for _ in range(4):
        if node is not None and role(node) == "table cell":
            break
        key("ctrl+Tab")
        node = d.settle(app)
    return node


def sidebar_by_keys(app):
    """F9 in the file tree hides the sidebar, the keyboard going on to the
    cards; F9 shows it again."""
    def file_row():
        return shown(app, lambda n: role(n) == "table cell" and "site.css" in name(n))
    key("ctrl+1")
    node = to_file_tree(app)
    checks.check("Ctrl+Tab reaches the file tree", node is not None and role(node) == "table cell", describe(node))
    key("F9")
    d.wait_until(lambda: file_row() is None, 5)
    node = focus_is(app, card)
    checks.check("F9 hides the sidebar", file_row() is None)
    checks.check("the keyboard goes on to the cards", node is not None and card(node), describe(node))
    key("F9")
    d.wait_until(lambda: file_row() is not None, 5)
    checks.check("F9 shows the sidebar again", file_row() is not None)
    d.settle(app)


def sort_by_keys(app, site):
    """Sort Alphabetically is the panel's last stop: Shift+Tab from the file
    tree (the first) reaches it; Return on it sorts the declarations."""
    key("ctrl+1", "End", "Return")
    focus_is(app, lambda n: name(n) == "Selector")
    key("Escape")
    to_file_tree(app)
    key("shift+Tab")
    node = focus_is(app, lambda n: name(n) == "Sort Alphabetically")
    d.screenshot("keys-sort-button")
    checks.check("Shift+Tab from the file tree reaches Sort Alphabetically",
                 node is not None and name(node) == "Sort Alphabetically", describe(node))
    key("Return")
    key("ctrl+s")
    sorted_css = SITE_CSS.replace("    --pad: 2px;\n    --gap: 4px;", "    --gap: 4px;\n    --pad: 2px;")
    d.wait_until(lambda: read(site) == sorted_css, 5)
    checks.check("Return on it sorts the declarations", read(site) == sorted_css, read(site))
    key("ctrl+z", "ctrl+s")
    d.wait_until(lambda: read(site) == SITE_CSS, 5)
    d.settle(app)


def variables_fold(app):
    """Left on a variable folds its group, the keyboard on the group's
    header; Right unfolds it; Down goes on into the group."""
    def variable(n):
        return role(n) == "list item" and any(name(a) == "Variables" for a in d.ancestors(n))

    def header(n):
        return role(n) == "heading" and name(n) == ".delta"
    key("ctrl+2")
    node = focus_is(app, variable)
    checks.check("Ctrl+2 puts the keyboard on a variable", variable(node), describe(node))
    key("Left")
    node = focus_is(app, header)
    d.screenshot("keys-folded-group")
    checks.check("Left puts the keyboard on the folded group's header",
                 header(node) and not has(node, pyatspi.STATE_EXPANDED), describe(node))
    checks.check("the folded group's variables leave the list",
                 shown(app, lambda n: variable(n) and name(n).startswith("--pad")) is None)
    key("Right")
    d.wait_until(lambda: shown(app, lambda n: variable(n) and name(n).startswith("--pad")) is not None, 5)
    node = d.settle(app)
    checks.check("Right unfolds it, the keyboard staying on the header",
                 header(node) and has(node, pyatspi.STATE_EXPANDED), describe(node))
    key("Down")
    node = focus_is(app, variable)
    checks.check("Down goes on into the group", variable(node) and name(node).startswith("--pad"), describe(node))
    key("ctrl+1")
    d.settle(app)


def suggestion_returns(app, site):
    """A new property: Down and Return take "display" and move to the value;
    Down and Return take "flex" and close the list; the next Return adds
    the declaration."""
    def in_add_row(n):
        return has(n, pyatspi.STATE_EDITABLE) and any(name(a) == "New Property" for a in d.ancestors(n))
    key("ctrl+1", "Home", "ctrl+k")
    node = focus_is(app, in_add_row)
    if node is not None and name(node) == "New property value":
        # A row left open by an earlier step: closed, and a new one begun.
        key("Escape")
        d.settle(app)
        key("ctrl+k")
        node = focus_is(app, lambda n: in_add_row(n) and name(n) == "New property name")
    checks.check("Ctrl+K begins a new property at its name", node is not None and name(node) == "New property name",
                 describe(node))
    type_text("displa")
    key("Down", "Return")
    focus_is(app, lambda n: name(n) == "New property value")
    type_text("fle")
    key("Down", "Return")
    d.settle(app)
    key("Return")
    key("ctrl+s")
    d.wait_until(lambda: "display: flex;" in read(site), 5)
    checks.check("two Returns in the value add the declaration", "display: flex;" in read(site), read(site))
    node = d.settle(app)
    checks.check("and a new property row opens", node is not None and any(
        name(a) == "New Property" for a in d.ancestors(node)), describe(node))
    key("Escape")
    d.settle(app)
    if app.focused is not None and has(app.focused, pyatspi.STATE_EDITABLE):
        key("Escape")
        d.settle(app)
    key("ctrl+1", "ctrl+z", "ctrl+s")
    d.wait_until(lambda: read(site) == SITE_CSS, 5)
    checks.check("undone, the file is as it was", read(site) == SITE_CSS, read(site))


def main():
    work, folder = d.site_folder("keys.", {"site.css": SITE_CSS})
    site = os.path.join(folder, "site.css")

    def body(app):
        if checks.check("the application opens the stylesheet", app.find()):
            d.wait_for_window(app)
            for step in (clicked_tabs, escapes, new_ruleset_sheet, sharing_nothing, tab_in_the_add_row):
                step(app)
            refused_rename(app, site)
            dragged_card_back(app, site)
            sidebar_by_keys(app)
            variables_fold(app)
            sort_by_keys(app, site)
            suggestion_returns(app, site)

    return d.run_checks(checks, work, lambda: d.Application([site], log="keys"), body)


if __name__ == "__main__":
    sys.exit(main())
