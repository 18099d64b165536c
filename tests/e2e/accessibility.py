#!/usr/bin/python3
"""Reads the station's window through AT-SPI, as a screen reader does.

accessibility.py check  < LAYOUT: every control, found where the layout
    (`basestation --print-layout`) puts it, has its name, each button a
    tooltip (which AT-SPI gives as the description), each edit the label
    attached to it, and the view the focus; prints the view's description.
accessibility.py view   < LAYOUT: prints the view's description, then
    "focused" or "unfocused".
accessibility.py announce SECONDS READY: listens for changes of the window's
    description, as a screen reader hears news wherever the focus is;
    touches the file READY once listening, and prints each new description
    of the station's window, one a line, for SECONDS.

Exits 1 with the reasons on standard error when a check fails, or when the
station never shows on the accessibility bus."""
import sys
import time

import pyatspi

# What a screen reader must say of each control, by its name in the layout.
NAMES = {
    "DXDraw": "Vue de la base",
    "Button1": "Connexion à la base", "Button2": "Quitter", "Button3": "Deconnexion",
    "Button4": "Bouton", "Button5": "Magique",
    "Button6": "Haut", "Button9": "Bas", "Button7": "Gauche", "Button8": "Droite", "Button10": "Stop",
    "Button11": "Souris", "Button12": "Clavier",
    "RadioButton3": "Mode Autonome", "RadioButton4": "Commande par ordinateur",
    "RadioButton5": "Commande par reseau", "RadioButton1": "Serveur", "RadioButton2": "Client",
    "Memo1": "Messages", "Edit1": "Msg:", "Edit2": "Pseudo:", "Edit3": "Host:",
    "Label1": "Msg:", "Label2": "Pseudo:", "Label3": "Host:",
}
# The order code each arrow's tooltip names.
ORDERS = {"Button6": 5, "Button9": 6, "Button7": 7, "Button8": 8, "Button10": 9}
LABELS = {"Edit1": "Label1", "Edit2": "Label2", "Edit3": "Label3"}
VIEW_SIZE = (481, 412)
# What the view and the window say of the stop key, after what they describe.
STOP_KEY = "Échap arrête la base."


def role_of(control):
    for prefix, role in (("RadioButton", pyatspi.ROLE_RADIO_BUTTON), ("Button", pyatspi.ROLE_PUSH_BUTTON),
                         ("Edit", pyatspi.ROLE_TEXT), ("Memo", pyatspi.ROLE_TEXT),
                         ("Label", pyatspi.ROLE_LABEL), ("DXDraw", pyatspi.ROLE_FILLER)):
        if control.startswith(prefix):
            return role
    raise ValueError(control)


def station_window(seconds=20):
    """The station's top-level window, once its controls are in the tree."""
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "basestation" and app.childCount > 0:
                window = app.getChildAtIndex(0)
                if window is not None and window.childCount >= 3:
                    return window
        time.sleep(0.2)
    sys.exit("FAIL: the station never showed on the accessibility bus")


def extents(accessible):
    e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def descendants(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from descendants(child)


def controls_by_layout(window, layout):
    """Each control of the layout: the accessible of its kind that stands on its centre."""
    wx, wy, _, _ = extents(window)
    everything = [(a, a.getRole(), extents(a)) for a in descendants(window)]
    found, failures = {}, []
    for name, (cx, cy) in layout.items():
        if name not in NAMES:
            continue
        role = role_of(name)
        at = [a for a, r, (x, y, w, h) in everything
              if r == role and x <= wx + cx < x + w and y <= wy + cy < y + h
              and (name != "DXDraw" or (w, h) == VIEW_SIZE)]
        if len(at) != 1:
            failures.append(f"{name}: {len(at)} accessibles of role {pyatspi.Role(role)} on its centre")
        else:
            found[name] = at[0]
    return found, failures


def is_focused(accessible):
    return accessible.getState().contains(pyatspi.STATE_FOCUSED)


def check(window, controls):
    failures = []
    for accessible in descendants(window):
        if accessible.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON):
            if not accessible.name.strip() or not accessible.description:
                failures.append(f"a button named {accessible.name!r} with tooltip {accessible.description!r}")
    for name, expected in NAMES.items():
        accessible = controls.get(name)
        if accessible is None:
            continue
        if accessible.name != expected:
            failures.append(f"{name} is named {accessible.name!r}, not {expected!r}")
        tip = accessible.description
        if name in ORDERS and f"(ordre {ORDERS[name]})" not in tip:
            failures.append(f"{name}'s tooltip {tip!r} does not name order {ORDERS[name]}")
    for edit, label in LABELS.items():
        if edit not in controls or label not in controls:
            continue
        by = [relation.getTarget(i) for relation in controls[edit].getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for i in range(relation.getNTargets())]
        if controls[label] not in by:
            failures.append(f"{edit} is not labelled by {label} (labelled by {[a.name for a in by]})")
    view = controls.get("DXDraw")
    if view is not None:
        # The title follows the station's state, the first order among it: the
        # two are read apart, so they are compared again until they agree.
        for _ in range(20):
            if view.description == f"{window.name}. {STOP_KEY}":
                break
            time.sleep(0.1)
        if view.description != f"{window.name}. {STOP_KEY}":
            failures.append(f"the view's description {view.description!r} is not the title {window.name!r} "
                            f"and the stop key")
        if not is_focused(view):
            failures.append("the view does not hold the focus at start")
    return failures


def announcements(seconds, ready):
    """Each new description of the station's window (a frame), as AT-SPI tells it."""
    from gi.repository import GLib

    window = station_window()

    def heard(event):
        if event.source == window:
            print(event.source.description, flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-description")
    GLib.timeout_add(200, lambda: open(ready, "w").close() and False)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    return 0


def main():
    mode = sys.argv[1]
    if mode == "announce":
        return announcements(float(sys.argv[2]), sys.argv[3])
    layout = {}
    for line in sys.stdin:
        name, x, y = line.split()
        layout[name] = (int(x), int(y))
    window = station_window()
    controls, failures = controls_by_layout(window, layout)
    if mode == "check":
        failures += check(window, controls)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    view = controls["DXDraw"]
    print(view.description)
    print(window.description)
    if mode == "view":
        print("focused" if is_focused(view) else "unfocused")
    return 0


sys.exit(main())
