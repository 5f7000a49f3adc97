"""Waits until the accessibility registry answers (at most ten seconds)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

deadline = time.monotonic() + 10
while time.monotonic() < deadline:
    try:
        desktop = Atspi.get_desktop(0)
        if desktop is not None and desktop.get_child_count() >= 0:
            sys.exit(0)
    except Exception:  # the registry is still starting
        pass
    time.sleep(0.1)
sys.exit(1)
