"""What the desktop tier's checks share: the application under test started
on the tier's display, key events through xdotool, and the application's
accessibility tree read through pyatspi as a screen reader reads it (roles,
names, states, extents, focus events).

pyatspi is the client library of the accessibility bus that Orca itself is
built on; the checks read exactly the objects, roles and events a screen
reader gets, with nothing between them and the bus.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

OUT = os.environ.get("VELORIN_DESKTOP_OUT", "/tmp")
APP = os.environ.get("VELORIN_APP", "velorin")
HERE = os.path.dirname(os.path.abspath(__file__))


def known_failures():
    """The checks that fail until work of other branches is merged: name ->
    reason, from the file beside this one."""
    listed = {}
    path = os.path.join(HERE, "known-failures")
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, reason = line.partition("|")
            listed[name.strip()] = reason.strip()
    return listed


class Checks:
    """Named checks with one summary line each. A failing check that is on
    the known-failures list is reported as such and does not fail the run."""

    def __init__(self, title):
        self.title = title
        self.results = []
        self.known = known_failures()

    def check(self, name, ok, detail=""):
        ok = bool(ok)
        if ok:
            state = "PASS"
            if name in self.known:
                state = "PASS (on the known-failures list: take it off)"
        elif name in self.known:
            state = "KNOWN FAILURE, not mended yet (%s)" % self.known[name]
        else:
            state = "FAIL"
        self.results.append((name, ok or name in self.known, state, detail))
        line = "  [%s] %s: %s" % (self.title, name, state)
        if detail and not ok:
            line += " -- " + detail
        elif detail:
            line += " (" + detail + ")"
        print(line, flush=True)
        return ok

    def note(self, text):
        print("  [%s] %s" % (self.title, text), flush=True)

    def finish(self):
        failed = [name for name, passed, _, _ in self.results if not passed]
        known = [name for name, passed, state, _ in self.results if state.startswith("KNOWN")]
        print("  [%s] %d checks, %d failed, %d known failures not mended yet" %
              (self.title, len(self.results), len(failed), len(known)), flush=True)
        return 1 if failed else 0


def pump(seconds=0.0):
    """Lets the accessibility events that have arrived be delivered."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def wait_until(predicate, timeout=10.0, step=0.05):
    """Pumps events until predicate() is true; returns its last value."""
    deadline = time.monotonic() + timeout
    value = None
    while True:
        pump()
        try:
            value = predicate()
        except Exception:  # a node went away while it was read
            value = None
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True).stdout


def key(*keys, delay=60):
    """Presses keys (xdotool names: ctrl+o, Tab, shift+Tab, Return) on the
    window that has the keyboard focus."""
    xdotool("key", "--delay", str(delay), *keys)
    pump(0.05)


def type_text(text, delay=25):
    xdotool("type", "--delay", str(delay), "--", text)
    pump(0.05)


def screenshot(name):
    path = os.path.join(OUT, name + ".png")
    subprocess.run(["import", "-window", "root", path], check=False, capture_output=True)
    return path


def screen_size():
    width, height = xdotool("getdisplaygeometry").split()
    return int(width), int(height)


# ---- the accessibility tree ----

def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return "?"


def name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def states(node):
    try:
        return node.getState()
    except Exception:
        return None


def has(node, state):
    s = states(node)
    return bool(s and s.contains(state))


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    found = []
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            found.append(child)
    return found


def walk(node, depth=0, limit=4000):
    """The nodes under node, depth first, node included; at most limit."""
    stack = [(node, depth)]
    seen = 0
    while stack and seen < limit:
        current, level = stack.pop()
        seen += 1
        yield current, level
        for child in reversed(children(current)):
            stack.append((child, level + 1))


def settle(app, quiet=0.4, timeout=5.0):
    """Waits until no focus event has come for a moment, as a person waits
    for the screen reader before the next key; returns what has the focus."""
    deadline = time.monotonic() + timeout
    count = len(app.heard)
    still = time.monotonic()
    while time.monotonic() < deadline:
        pump(0.05)
        if len(app.heard) != count:
            count = len(app.heard)
            still = time.monotonic()
        elif time.monotonic() - still >= quiet:
            break
    return app.focused


def ancestors(node, limit=30):
    """The node's parents, nearest first."""
    found = []
    for _ in range(limit):
        try:
            node = node.parent
        except Exception:
            break
        if node is None:
            break
        found.append(node)
    return found


def describe(node):
    if node is None:
        return "nothing"
    return '%s "%s"' % (role(node), name(node))


def extents(node):
    """The node's rectangle on the screen (x, y, width, height) or None."""
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height
    except Exception:
        return None


def actions(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except Exception:
        return []


class Application:
    """Velorin started on the tier's display with the accessibility bridge
    on, and its node in the accessibility tree."""

    def __init__(self, arguments=(), environment=None, log="velorin"):
        env = dict(os.environ)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env.update(environment or {})
        self.log_path = os.path.join(OUT, log + ".log")
        self.log = open(self.log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen([APP, *arguments], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.node = None
        self.died = False
        self.focused = None
        self.focus_events = []
        self.heard = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1 != 1:
            return
        try:
            if event.source.getApplication().get_process_id() != self.process.pid:
                return
        except Exception:
            return
        self.focused = event.source
        self.focus_events.append((role(event.source), name(event.source)))
        # What the screen reader would say, and whether the node was on the
        # screen when it was told.
        self.heard.append((describe(event.source), has(event.source, pyatspi.STATE_SHOWING)))

    def alive(self):
        return self.process.poll() is None

    def find(self, timeout=30.0):
        """Waits for the application's node on the accessibility bus and for
        its first window."""
        def look():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                try:
                    if app.get_process_id() == self.process.pid and app.childCount > 0:
                        return app
                except Exception:
                    continue
            return None
        self.node = wait_until(lambda: (not self.alive()) or look(), timeout)
        if self.node is True:
            self.node = None
        return self.node

    def windows(self):
        return children(self.node) if self.node is not None else []

    def window_ids(self):
        try:
            found = xdotool("search", "--onlyvisible", "--pid", str(self.process.pid)).split()
        except subprocess.CalledProcessError:
            found = []
        return [int(w) for w in found]

    def nodes(self):
        for window in self.windows():
            for node, level in walk(window):
                yield node, level

    def focused_nodes(self):
        return [node for node, _ in self.nodes() if has(node, pyatspi.STATE_FOCUSED)]

    def wait_focus(self, predicate, timeout=8.0):
        """Waits until the node with the keyboard focus, as the focus events
        name it, satisfies predicate(role, name); returns it or None."""
        def look():
            node = self.focused
            if node is not None and has(node, pyatspi.STATE_FOCUSED) and predicate(role(node), name(node)):
                return node
            return None
        return wait_until(look, timeout)

    def focus_text(self):
        return describe(self.focused)

    def stop(self):
        """Ends the application if it still runs; returns its exit status."""
        pyatspi.Registry.deregisterEventListener(self._on_focus, "object:state-changed:focused")
        if self.alive():
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(5)
        self.log.close()
        return self.process.returncode

    def crash_lines(self, count=6):
        """The first lines of the report the application left when it died."""
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            lines = log.read().splitlines()
        for i, line in enumerate(lines):
            if "ERROR: AddressSanitizer" in line or "runtime error:" in line:
                return " | ".join(l.strip() for l in lines[i:i + count])
        return "exit status %s" % self.process.returncode

    def sanitizer_report(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            text = log.read()
        for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
            if marker in text:
                return marker
        return None


def tree_counts(app):
    """Counts of the tree a screen reader reads, and the nodes behind each.

    Wrong roles, concretely:
      - a filler, panel, unknown or redundant-object node that takes the
        keyboard focus (focusable or focused): a screen reader announces
        nothing useful for it;
      - any node of role unknown on the screen (a splitter handle is a
        separator a user can move, not an unknown thing);
      - a check box among the tab switches (Rulesets, Variables, Code): tabs
        are page tabs or radio buttons;
      - a window of the application that is a filler (a settings window is
        a dialog or a frame);
      - a heading that takes the keyboard focus: a heading is read, not
        operated;
      - a node that says it is showing inside a window or list that says it
        is not (the items of a closed suggestion list);
      - an expandable node that offers no action to expand it;
      - a column header named by a number (Qt's default header text);
      - a focusable node with no name, counted apart (unnamed).
    Only nodes on the screen (showing) are judged, except the ones inside a
    hidden node, which are judged for saying they show.
    """
    counts = {"nodes": 0, "focusable": 0, "unnamed focusable": 0, "wrong roles": 0, "focused": 0}
    unnamed, wrong, focused = [], [], []
    generic = {"filler", "panel", "unknown", "redundant object"}
    tabs = {"Rulesets", "Variables", "Code"}

    def judge(node, hidden_above, top):
        counts["nodes"] += 1
        s = states(node)
        if s is None:
            return False
        showing = s.contains(pyatspi.STATE_SHOWING)
        if showing and hidden_above:
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " says it shows inside a hidden " + hidden_above)
            return False
        r = role(node)
        n = name(node)
        # A screen reader reads a table's or a tree's column headers also
        # where they are not drawn.
        if r in ("column header", "table column header") and n.strip().isdigit():
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " is named by a number")
            return False
        # What is not on the screen a screen reader does not reach.
        if not showing:
            return False
        focusable = s.contains(pyatspi.STATE_FOCUSABLE)
        if s.contains(pyatspi.STATE_FOCUSED):
            counts["focused"] += 1
            focused.append(describe(node))
        if focusable:
            counts["focusable"] += 1
            if not n.strip() and r not in ("frame", "dialog", "alert"):
                counts["unnamed focusable"] += 1
                unnamed.append(describe(node))
        if top and r in ("filler", "panel"):
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " is a window that says nothing of what it is")
        elif r in generic and (focusable or s.contains(pyatspi.STATE_FOCUSED)):
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " takes focus")
        elif r == "unknown":
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " says nothing of what it is")
        elif r == "check box" and n in tabs:
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " is a tab switch")
        elif r == "heading" and (focusable or s.contains(pyatspi.STATE_FOCUSED)):
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " is a heading that takes focus")
        elif s.contains(pyatspi.STATE_EXPANDABLE) and not actions(node):
            counts["wrong roles"] += 1
            wrong.append(describe(node) + " can fold but offers no action to")
        return True

    for window in app.windows():
        stack = [(window, "", True)]
        seen = 0
        while stack and seen < 4000:
            node, hidden_above, top = stack.pop()
            seen += 1
            shown = judge(node, hidden_above, top)
            s = states(node)
            below = hidden_above
            if not below and s is not None and not s.contains(pyatspi.STATE_SHOWING):
                below = describe(node)
            for child in reversed(children(node)):
                stack.append((child, below, False))
    return counts, unnamed, wrong, focused


def print_counts(checks, app, label):
    counts, unnamed, wrong, focused = tree_counts(app)
    checks.note("accessibility tree (%s): %d nodes, %d focusable on screen, %d of them without a name, "
                "%d wrong roles, %d marked focused" %
                (label, counts["nodes"], counts["focusable"], counts["unnamed focusable"],
                 counts["wrong roles"], counts["focused"]))
    for text in unnamed[:15]:
        checks.note("  unnamed: " + text)
    for text in wrong[:15]:
        checks.note("  wrong role: " + text)
    checks.check("every focusable control has a name (%s)" % label, not unnamed, "; ".join(unnamed[:8]))
    checks.check("no wrong roles (%s)" % label, not wrong, "; ".join(wrong[:8]))
    return counts, unnamed, wrong, focused


def find(app, accept):
    """The first node of app's tree that accept takes, or None."""
    for node, _ in app.nodes():
        try:
            if accept(node):
                return node
        except Exception:
            continue
    return None


def read(path):
    """A file's text, or "" when it cannot be read."""
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def window_geometry(window):
    """Where X shows window (without the window manager's frame): x, y,
    width and height."""
    text = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    value = lambda label: int(re.search(label + r":\s+(-?\d+)", text).group(1))
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))


def site_folder(prefix, files):
    """A new scratch folder holding a "site" folder with files (name: text);
    returns the scratch folder and the site folder."""
    work = tempfile.mkdtemp(prefix=prefix)
    folder = os.path.join(work, "site")
    os.makedirs(folder)
    for file_name, text in files.items():
        with open(os.path.join(folder, file_name), "w", encoding="utf-8") as out:
            out.write(text)
    return work, folder


def wait_for_window(app):
    """Waits until the application's window is up: its file chosen in the
    tree (the keyboard on a table cell), the window activated, and the
    keyboard still a while, however busy the machine."""
    wait_until(lambda: app.focused is not None and role(app.focused) == "table cell", 20)
    for window in app.window_ids()[:1]:
        xdotool("windowactivate", "--sync", str(window))
    settle(app, quiet=1.5, timeout=10)


def run_checks(checks, work, start, body):
    """The frame of a check script's main(): start() starts the application
    and returns it, body(app) runs the checks on it. When body has ended
    normally, the application's sanitizer report is checked; then, whatever
    happened, the application is stopped and the scratch folder work is
    removed. Returns the script's exit status."""
    try:
        app = start()
        try:
            body(app)
            report = app.sanitizer_report()
            checks.check("no sanitizer report", not report, report or "")
        finally:
            app.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return checks.finish()


def fail_fast(message):
    print("  " + message, file=sys.stderr, flush=True)
    sys.exit(1)
