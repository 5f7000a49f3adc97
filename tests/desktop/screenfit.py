"""The window on the screen: at QT_SCALE_FACTOR=2 on a 1600 x 1000 screen,
and made 900 x 600 at scale 1, every control lies inside the screen and the
window, read through the accessibility tree (extents) and xwininfo. The
screenshots stay in the build folder for a person to look at.
"""

import os
import re
import shutil
import subprocess
import sys

import pyatspi

import desktop as d
from desktop import describe, has, key, name, role

SITE_CSS = """:root {
    --brand: #336699;
}

.card-with-a-rather-long-selector-name > .inner {
    color: var(--brand);
    margin: 1.5rem 2.25rem;
    box-shadow: 0 1px 2px rgba(0, 0, 0, 0.25);
    transition: opacity 150ms ease-in-out;
}

.title {
    font-weight: 700;
}
"""

checks = d.Checks("screen")


def frame_of(window):
    """The window with the window manager's frame around it."""
    text = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", text)
    left, right, top, bottom = (int(v) for v in found.groups()) if found else (0, 0, 0, 0)
    x, y, w, h = d.window_geometry(window)
    return x - left, y - top, w + left + right, h + top + bottom


def minimum_size(window):
    text = subprocess.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
    found = re.search(r"minimum size: (\d+) by (\d+)", text)
    return (int(found.group(1)), int(found.group(2))) if found else None


def inside(box, area, slack=1):
    x, y, w, h = box
    ax, ay, aw, ah = area
    return x >= ax - slack and y >= ay - slack and x + w <= ax + aw + slack and y + h <= ay + ah + slack


def controls(app):
    """The showing nodes a user acts on: focusable, or with an action."""
    for node, _ in app.nodes():
        if not has(node, pyatspi.STATE_SHOWING) or role(node) in ("frame", "menu bar", "tool bar"):
            continue
        if has(node, pyatspi.STATE_FOCUSABLE) or (d.actions(node) and role(node) in ("push button", "menu item")):
            box = d.extents(node)
            if box and box[2] > 0 and box[3] > 0:
                yield node, box


def check_fit(app, label, window, expect_size=None):
    screen = (0, 0) + d.screen_size()
    client = d.window_geometry(window)
    frame = frame_of(window)
    checks.note("%s: window %dx%d at %d,%d (with its frame %dx%d at %d,%d), minimum size %s, screen %dx%d" %
                ((label,) + client[2:] + client[:2] + frame[2:] + frame[:2] + (minimum_size(window),) + screen[2:]))
    checks.note("%s: screenshot %s" % (label, d.screenshot(shot_name(label))))
    checks.check("the window with its frame lies inside the screen (%s)" % label, inside(frame, screen),
                 "frame %s on screen %s" % (frame, screen[2:]))
    minimum = minimum_size(window)
    checks.check("the window's minimum size fits the screen (%s)" % label,
                 minimum is None or (minimum[0] <= screen[2] and minimum[1] <= screen[3] - (frame[3] - client[3])),
                 "minimum %s" % (minimum,))
    if expect_size:
        checks.check("the window takes the size %dx%d (%s)" % (expect_size + (label,)),
                     client[2:] == expect_size, "it is %dx%d" % client[2:])
    # The bridge gives extents in the application's own pixels: at a scale
    # factor they are the X server's divided by it.
    scale = 1.0
    frames = [w for w in app.windows() if role(w) == "frame" and d.extents(w)]
    if frames and d.extents(frames[0])[2] > 0:
        scale = round(client[2] / d.extents(frames[0])[2] * 4) / 4 or 1.0
    outside, count = [], 0
    for node, box in controls(app):
        count += 1
        box = tuple(int(round(v * scale)) for v in box)
        if not (inside(box, screen) and inside(box, client)):
            outside.append("%s at %s" % (describe(node), box))
    checks.check("every control lies inside the window and the screen (%s)" % label,
                 count > 0 and not outside, "%d controls; %s" % (count, "; ".join(outside[:12])))
    return outside


def shot_name(label):
    return "screen-" + re.sub(r"[^a-z0-9]+", "-", label.lower()).strip("-")


def is_cut(node):
    """Whether a panel label shows its text cut short: the label reads its
    whole text as its name either way, and describes itself by it only while
    it is cut (as the tooltip over it shows it)."""
    try:
        return bool(node.description)
    except Exception:
        return False


def panel_rows(app):
    """The panel's declaration rows on screen, each as (row, name label,
    ":" label, value label)."""
    rows = []
    for node, _ in app.nodes():
        if role(node) != "list item" or ": " not in name(node) or not has(node, pyatspi.STATE_SHOWING):
            continue
        prop, value = name(node).split(": ", 1)
        labels = [n for n, _ in d.walk(node) if n is not node and role(n) == "label"]
        named = lambda text: next((n for n in labels if name(n) == text), None)
        rows.append((node, named(prop), named(":"), named(value)))
    return rows


def check_values(label, app):
    """A name is cut short only where the row is narrower than the name and
    the value need together and the value has yielded first, down to its
    narrowest (six characters of the monospaced font, one of which is the
    width of the ":" label): names stay readable before values do."""
    rows = panel_rows(app)
    read = [r for r in rows if r[1] is not None and r[2] is not None and r[3] is not None]
    checks.check("the panel's rows are read with their labels (%s)" % label, rows and len(read) == len(rows),
                 "%d rows, %d with a name, \":\" and value label" % (len(rows), len(read)))
    cut, early = [], []
    for row, name_label, colon, value_label in read:
        if is_cut(value_label):
            cut.append("value of " + name(row))
        if not is_cut(name_label):
            continue
        value_width, colon_width = d.extents(value_label)[2], d.extents(colon)[2]
        cut.append("name of %s (value %d px wide, a character %d px)" % (name(row), value_width, colon_width))
        if colon_width <= 0 or value_width > 6.5 * colon_width:
            early.append(cut[-1])
    checks.note("%s: panel text cut short: %s" % (label, ", ".join(cut) if cut else "none"))
    checks.check("a panel name is cut short only where its value has yielded (%s)" % label, not early,
                 "; ".join(early[:8]))


def scenario(label, arguments, environment, expect_size=None, resize=None, shot=None):
    app = d.Application(arguments, environment=environment, log="screen-" + shot)
    try:
        if not checks.check("the application shows its window (%s)" % label, app.find()):
            return
        windows = d.wait_until(app.window_ids, 10)
        if not windows:
            checks.check("the window is on the X server (%s)" % label, False)
            return
        window = windows[0]
        if resize:
            d.xdotool("windowsize", "--sync", str(window), str(resize[0]), str(resize[1]))
        d.wait_until(lambda: "site.css" in " ".join(name(w) for w in app.windows()), 10)
        d.pump(1.0)
        check_fit(app, label, window, expect_size)
        # A card chosen from the keyboard shows its declarations in the panel.
        key("ctrl+1")
        d.pump(0.5)
        key("Home", "Down")
        d.pump(1.0)
        if not checks.check("the application lives through choosing a card (%s)" % label, app.alive()):
            app.died = True
            checks.note(app.crash_lines())
            return
        d.wait_until(lambda: any(name(n).startswith("margin") for n, _ in app.nodes()), 5)
        check_fit(app, label + ", a card chosen", window, expect_size)
        check_values(label, app)
        d.print_counts(checks, app, label)
    finally:
        app.stop()
        if not app.died:
            report = app.sanitizer_report()
            checks.check("no sanitizer report (%s)" % label, report is None, report or "")


def main():
    work, folder = d.site_folder("screen.", {"site.css": SITE_CSS})
    site = os.path.join(folder, "site.css")
    try:
        scenario("scale 2 on 1600x1000", [site], {"QT_SCALE_FACTOR": "2"}, shot="screen-scale2")
        scenario("900x600 at scale 1", [site], {}, expect_size=(900, 600), resize=(900, 600), shot="screen-900x600")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
