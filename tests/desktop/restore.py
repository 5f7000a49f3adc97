"""A launch that brings the last session back takes the keyboard at once:
the first Alt+letter typed as soon as the restored window shows opens its
menu, launch after launch, whether the session was left by Quit or by
closing its last window, with one window or two.
"""

import os
import shutil
import sys
import tempfile

import pyatspi

import desktop as d
from desktop import has, key, name, role

checks = d.Checks("restore")


def window_on(app, folder_name):
    for window in app.windows():
        if role(window) == "frame" and has(window, pyatspi.STATE_SHOWING) and folder_name in name(window):
            return window
    return None


def file_menu_open(app):
    """An item of the File menu on the screen."""
    for window in app.windows():
        for node, _ in d.walk(window):
            if role(node) == "menu item" and name(node).replace("&", "").startswith("Open Folder") \
                    and has(node, pyatspi.STATE_SHOWING):
                return node
    return None


def leave(app, how):
    key("ctrl+q" if how == "quit" else "ctrl+w")
    try:
        app.process.wait(15)
    except Exception:
        pass
    app.stop()


def main():
    work = tempfile.mkdtemp(prefix="restore.")
    site = os.path.join(work, "site")
    other = os.path.join(work, "other")
    for folder, css in ((site, ".a { color: red; }\n"), (other, ".b { color: blue; }\n")):
        os.makedirs(folder)
        with open(os.path.join(folder, os.path.basename(folder) + ".css"), "w", encoding="utf-8") as out:
            out.write(css)
    apps = []
    try:
        for folders, how in (([site], "quit"), ([site], "close"), ([site, other], "quit")):
            label = "%d window%s, left by %s" % (len(folders), "" if len(folders) == 1 else "s",
                                                 "Quit" if how == "quit" else "closing it")
            first = d.Application(folders, log="restore-first")
            apps.append(first)
            if not checks.check("the session to restore is made (%s)" % label,
                                first.find() and d.wait_until(lambda: window_on(first, "site"), 15)):
                continue
            d.pump(1.0)
            leave(first, how if len(folders) == 1 else "quit")
            for attempt in range(3):
                app = d.Application([], log="restore-%d" % attempt)
                apps.append(app)
                shown = app.find() and d.wait_until(lambda: window_on(app, "site"), 15)
                before = file_menu_open(app)
                key("alt+f")
                opened = d.wait_until(lambda: file_menu_open(app), 3)
                checks.check("the first Alt+F after a restoring launch opens the File menu (%s, launch %d)" %
                             (label, attempt + 1), shown and before is None and opened,
                             "focus on %s" % d.describe(app.focused))
                key("Escape")
                d.pump(0.2)
                leave(app, how if len(folders) == 1 else "quit")
    finally:
        for app in apps:
            app.stop()
        reports = [app.sanitizer_report() for app in apps if app.sanitizer_report()]
        checks.check("no sanitizer report", not reports, ", ".join(reports))
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
