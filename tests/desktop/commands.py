"""Where the window's commands lead, and what the panel shows, on a real
desktop:

- Help ▸ Velorin Help with an xdg-open that finds no browser (status 3)
  tells the user in an alert;
- one Velorin per display: a launch on a second X display of the same user
  runs a Velorin of its own, while a later launch on the first display hands
  its file to the one running there;
- the panel's property names at the window's default size, in the fonts
  this desktop has: whole, the values cut instead.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

import desktop as d
from desktop import has, key, name, role

checks = d.Checks("commands")


def launch_environment(work, label, extra=None):
    """A configuration folder of the launch's own (no session or settings
    of another check comes back), the tier's runtime folder (where the
    instance channel lives) and extra."""
    config = os.path.join(work, "config-" + label)
    os.makedirs(os.path.join(config, "Velorin"), exist_ok=True)
    env = {"XDG_CONFIG_HOME": config}
    env.update(extra or {})
    return env, config


def showing(app, accept):
    return d.find(app, lambda n: accept(n) and has(n, pyatspi.STATE_SHOWING))


def frame_named(app, text):
    return showing(app, lambda n: role(n) == "frame" and text in name(n))


def help_with_a_failing_opener(work):
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    record = os.path.join(work, "opener-was-given")
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w", encoding="utf-8") as out:
        # What xdg-open does on a desktop without a browser.
        out.write("#!/bin/sh\nprintf '%%s' \"$1\" > '%s'\nexit 3\n" % record)
    os.chmod(opener, 0o755)
    env, config = launch_environment(work, "help", {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")})
    with open(os.path.join(config, "Velorin", "Velorin.conf"), "w", encoding="utf-8") as out:
        out.write("[General]\nhelpHost=docs.velorin.invalid\npref.restoreSession=false\n")
    app = d.Application([], environment=env, log="commands-help")
    try:
        if not checks.check("the application starts for the Help check", app.find()):
            return app
        d.wait_until(lambda: frame_named(app, ""), 15)
        key("alt+h")
        item = d.wait_until(lambda: showing(app, lambda n: role(n) == "menu item"
                                            and name(n).replace("&", "") == "Velorin Help"), 8)
        if not checks.check("Alt+H opens the Help menu with Velorin Help", item is not None):
            return app
        pressed = False
        try:
            action = item.queryAction()
            for i in range(action.nActions):
                if action.getName(i).lower() in ("press", "click", "activate", "trigger"):
                    pressed = action.doAction(i)
                    break
        except Exception:
            pressed = False
        if not pressed:
            key("Return")
        alert = d.wait_until(lambda: showing(app, lambda n: role(n) in ("alert", "dialog")), 15)
        told = alert is not None and any("Velorin Help cannot be opened" in name(n) for n, _ in d.walk(alert))
        d.screenshot("commands-01-help-alert")
        checks.check("Help with an opener that finds no browser says so in an alert", told, d.describe(alert))
        checks.check("the page went to the desktop's opener",
                     d.read(record) == "https://docs.velorin.invalid/plom/docs/index.html", d.read(record))
        key("Return")
        d.wait_until(lambda: not showing(app, lambda n: role(n) == "alert"), 5)
    finally:
        app.stop()
    return app


def free_display(taken):
    """A second X server on a free display of the tier's range; returns its
    process and name, or (None, None)."""
    first, _, last = os.environ.get("VELORIN_DESKTOP_DISPLAYS", "90-99").partition("-")
    for n in range(int(first), int(last) + 1):
        display = ":%d" % n
        if display == taken or os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if server.poll() is not None:
                break
            answered = subprocess.run(["xdpyinfo", "-display", display], capture_output=True).returncode == 0
            try:
                with open("/tmp/.X%d-lock" % n) as lock:
                    ours = lock.read().strip() == str(server.pid)
            except OSError:
                ours = False
            if answered and ours:
                return server, display
            time.sleep(0.05)
        if server.poll() is None:
            server.terminate()
            server.wait(5)
    return None, None


def x_window_names(display):
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], capture_output=True, text=True)
    return tree.stdout


def folder_with(work, folder_name, text):
    folder = os.path.join(work, folder_name)
    os.makedirs(folder)
    path = os.path.join(folder, folder_name + ".css")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)
    return folder, path


def one_instance_per_display(work):
    here = os.environ["DISPLAY"]
    server, there = free_display(here)
    if not checks.check("a second X display of the range starts", server is not None):
        return []
    apps = []
    try:
        first_folder, _ = folder_with(work, "firstdisplay", ".a { color: red; }\n")
        second_folder, _ = folder_with(work, "seconddisplay", ".b { color: blue; }\n")
        _, handed_file = folder_with(work, "handedover", ".c { color: green; }\n")
        env, _ = launch_environment(work, "displays")
        first = d.Application([first_folder], environment=env, log="commands-display-1")
        apps.append(first)
        if not checks.check("a Velorin runs on the first display",
                            first.find() and d.wait_until(lambda: frame_named(first, "firstdisplay"), 20)):
            return apps
        second_env = dict(env)
        second_env["DISPLAY"] = there
        second = d.Application([second_folder], environment=second_env, log="commands-display-2")
        apps.append(second)
        shown_there = d.wait_until(lambda: (not second.alive()) or "seconddisplay" in x_window_names(there), 30)
        checks.check("a launch on a second display of the same user runs a Velorin of its own there",
                     second.alive() and shown_there is True, "exit status %s" % second.process.poll())
        checks.check("the Velorin of the first display took no file of the second",
                     not frame_named(first, "seconddisplay"))

        # A later launch on the first display hands its file over and ends.
        later = d.Application([handed_file], environment=env, log="commands-display-3")
        apps.append(later)
        try:
            status = later.process.wait(30)
        except subprocess.TimeoutExpired:
            status = None
        checks.check("a later launch on the first display hands its file over and ends", status == 0,
                     "exit status %s" % status)
        checks.check("the Velorin of the first display shows the handed file",
                     d.wait_until(lambda: frame_named(first, "handedover"), 20))
        checks.check("the Velorin of the second display did not get it",
                     second.alive() and "handedover" not in x_window_names(there))
        d.screenshot("commands-02-first-display")
    finally:
        for app in apps:
            app.stop()
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
    return apps


NAMES = ("font-family", "font-size", "font-weight", "border", "border-radius", "background-color")


def panel_names_at_the_default_size(work):
    folder, path = folder_with(
        work, "names",
        ".card {\n  font-family: system-ui, -apple-system, \"Segoe UI\", Roboto, \"Helvetica Neue\", Arial;\n"
        "  font-size: calc(1.275rem + 0.3vw);\n  font-weight: 600;\n  border: 1px solid rgba(0, 0, 0, 0.175);\n"
        "  border-radius: 0.375rem;\n  background-color: rgba(var(--bs-body-bg-rgb), 0.85);\n}\n")
    env, _ = launch_environment(work, "names")
    app = d.Application([path], environment=env, log="commands-names")
    try:
        if not checks.check("the application opens the stylesheet for the panel check",
                            app.find() and d.wait_until(lambda: frame_named(app, "names.css"), 20)):
            return app
        # The first card chosen by keys: the panel lists its declarations.
        key("ctrl+1")
        d.pump(0.5)
        key("Home")
        labels = {}

        def read_labels():
            labels.clear()
            for node, _ in app.nodes():
                if role(node) == "label" and name(node) in NAMES and has(node, pyatspi.STATE_SHOWING):
                    labels[name(node)] = node
            return len(labels) == len(NAMES)

        if not d.wait_until(read_labels, 8):
            key("space")
            d.wait_until(read_labels, 8)
        d.screenshot("commands-03-panel-names")
        if not checks.check("the panel lists the card's names", len(labels) == len(NAMES), ", ".join(sorted(labels))):
            return app
        # A cut label tells its whole text as its description.
        cut = [n for n, node in labels.items() if (node.description or "")]
        checks.check("every name is whole in the panel at the default size", not cut, ", ".join(cut))
        rights = set()
        for node in labels.values():
            box = d.extents(node)
            if box:
                rights.add(box[0] + box[2])
        checks.check("the names share one column", len(rights) == 1, str(sorted(rights)))
    finally:
        app.stop()
    return app


def main():
    work = tempfile.mkdtemp(prefix="commands.")
    apps = []
    try:
        apps.append(help_with_a_failing_opener(work))
        apps.extend(one_instance_per_display(work))
        apps.append(panel_names_at_the_default_size(work))
    finally:
        reports = [app.sanitizer_report() for app in apps if app is not None and app.sanitizer_report()]
        checks.check("no sanitizer report", not reports, ", ".join(reports))
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
