"""Prints the accessibility tree of every application on the bus (or of the
one whose process id is given) as a screen reader reads it: role, name,
states, extents. A tool for looking at what the checks see:

    tests/desktop/run build/test /usr/bin/python3 tests/desktop/dump_tree.py
"""
import sys

import pyatspi

from desktop import actions, children, extents, name, role, states, walk

wanted = int(sys.argv[1]) if len(sys.argv) > 1 else None
interesting = [pyatspi.STATE_FOCUSABLE, pyatspi.STATE_FOCUSED, pyatspi.STATE_SELECTED,
               pyatspi.STATE_SHOWING, pyatspi.STATE_EDITABLE, pyatspi.STATE_MULTI_LINE,
               pyatspi.STATE_CHECKED, pyatspi.STATE_ACTIVE, pyatspi.STATE_MODAL]
for app in children(pyatspi.Registry.getDesktop(0)):
    if wanted is not None and app.get_process_id() != wanted:
        continue
    print("application %s (pid %d)" % (name(app), app.get_process_id()))
    for node, level in walk(app):
        s = states(node)
        flags = [pyatspi.stateToString(x) for x in interesting if s is not None and s.contains(x)]
        print("%s%s \"%s\" [%s] %s %s" % ("  " * level, role(node), name(node), ",".join(flags),
                                          extents(node), ",".join(actions(node))))
