#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A driver's journey through the real program, seen and driven through the accessibility bus
(what a screen reader sees) and real mouse events on the X display:

open a card from the command line, double-click the second trip, seek, take a snapshot, save
the KML track, unlock a trip, copy a trip into a folder, close. Checks the files on disk, the
rows of both lists, the speed label and the GPS lamp.

    endtoend.py TARVIK CARD WORKDIR      (under an X display and a D-Bus session)
"""
import os
import re
import subprocess
import sys
import time

import pyatspi

TARVIK, CARD, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
MEDIA = os.path.join(CARD, "DCIM", "100MEDIA")


def fail(message):
    print("FAIL:", message, flush=True)
    try:
        print("applications:", [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None])
    except Exception:
        pass
    sys.exit(1)


def wait_for(what, condition, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = condition()
        except Exception:  # the tree changes under us while the window works
            value = None
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def find(root, role, name=None, depth=0):
    """First accessible below root with this role (and name, a string or a regex)."""
    if root is None or depth > 12:
        return None
    try:
        if root.getRoleName() == role and (
            name is None or (root.name == name if isinstance(name, str) else name.search(root.name or ""))
        ):
            return root
        for child in children(root):
            found = find(child, role, name, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def application():
    # Nothing here runs the bus's event loop, so cached trees are never told of changes: read
    # afresh every time.
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for app in desktop:
        if app is not None and app.name == "TarvikPlayer":
            app.clearCache()
            return app
    return None


def main_window():
    return find(application(), "frame", "Tarvik Player")


def top_level_windows():
    return [(w.getRoleName(), w.name) for w in children(application())]


def press(name, root=None):
    button = wait_for("button " + name, lambda: find(root or main_window(), "push button", name))
    button.queryAction().doAction(0)


def rows(tree_name):
    """The rows of a list as lists of cell texts."""
    tree = find(main_window(), "tree", tree_name)
    cells = [c for c in children(tree) if c.getRoleName() == "table cell"]
    columns = len([c for c in children(tree) if c.getRoleName() == "table column header"])
    return [[c.name for c in cells[i:i + columns]] for i in range(0, len(cells), columns)]


def cell(tree_name, text):
    def look():
        tree = find(main_window(), "tree", tree_name)
        for c in children(tree):
            if c.getRoleName() == "table cell" and c.name == text:
                return c
        return None
    return wait_for("the cell " + text, look)


def centre(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2, e


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def double_click(acc):
    x, y, _ = centre(acc)
    xdotool("mousemove", x, y, "click", "--repeat", 2, "--delay", 60, 1)


def checked(tree_name, text):
    return cell(tree_name, text).getState().contains(pyatspi.STATE_CHECKED)


def tick(tree_name, text):
    """Clicks a trip's check box, at the left of its first cell. A click that reaches the window
    while a closing dialog still holds it is lost, so it is repeated until the tick shows."""
    for _ in range(3):
        if checked(tree_name, text):
            return
        _, y, e = centre(cell(tree_name, text))
        xdotool("mousemove", e.x + 10, y, "click", 1)
        end = time.time() + 8
        while time.time() < end:
            if checked(tree_name, text):
                return
            time.sleep(0.2)
    fail("no tick on " + text)


def speed_text():
    return find(main_window(), "filler", re.compile(r"\d+ (Km/h|MPH)")).name


def gps_lamp():
    return find(main_window(), "filler", re.compile(r"GPS fix$")).name


def dialog(title_part):
    def look():
        for window in children(application()):
            for role in ("dialog", "alert", "file chooser"):
                d = find(window, role)
                if d is not None and title_part in (d.name or ""):
                    return d
        return None
    return wait_for("dialog " + title_part, look)


def fill_file_dialog(d, path, accept_button):
    text = wait_for("file name field", lambda: find(d, "text"))
    text.queryEditableText().setTextContents(path)
    press(accept_button, d)


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_LOGGING_RULES="tarvik.trace.debug=true")
log = open(os.path.join(WORK, "tarvik.log"), "w")
proc = subprocess.Popen([TARVIK, CARD], env=env, stdout=log, stderr=subprocess.STDOUT)
try:
    # The accessibility bridge comes up with the application. The registry's application list
    # read before the program has registered stays empty in this client, so the first look
    # waits until the program is well past that: its window shown and the card playing.
    wait_for("the program playing",
             lambda: "libvlc_MediaPlayerPlaying" in open(os.path.join(WORK, "tarvik.log")).read(), 60)
    wait_for("the window", main_window, 60)

    # The card: three trips, ten recordings, the first one playing with a fix and a speed.
    wait_for("three trips", lambda: len(rows("Trips")) == 3)
    recordings = rows("Recordings")
    if len(recordings) != 10 or recordings[0][1] != "FILE0001.MP4":
        fail("recordings %r" % recordings)
    wait_for("a GPS fix", lambda: gps_lamp() == "GPS fix")
    wait_for("a speed", lambda: re.search(r"\d+ Km/h", speed_text()))
    # The window is a frame named after the program, and the only window shown to a screen
    # reader (the map's web engine renders through an internal off-screen window of its own).
    if top_level_windows() != [("frame", "Tarvik Player")]:
        fail("top-level windows %r" % top_level_windows())

    # Double-click the second trip: its first recording (the MOV) plays.
    def second_trip_started():
        return "nIdx 4" in open(os.path.join(WORK, "tarvik.log")).read()
    for _ in range(3):  # a double-click that comes while the window is busy may read as two clicks
        double_click(cell("Trips", "G1"))
        end = time.time() + 8
        while time.time() < end and not second_trip_started():
            time.sleep(0.2)
        if second_trip_started():
            break
    wait_for("the second trip playing", second_trip_started, 1)

    # Seek to 70 % by clicking on the seek slider.
    slider = find(main_window(), "slider", "Playback position")
    x, y, e = centre(slider)
    xdotool("mousemove", e.x + int(e.width * 0.7), y, "click", 1)
    wait_for("the seek", lambda: slider.queryValue().currentValue >= 650, 10)
    # The slider shows the asked place at once; a picture from there comes once the engine has
    # landed, which a busy machine can take a while to do. Playback moving on from the asked
    # place shows it has: a snapshot before it would find no complete picture to save.
    asked = slider.queryValue().currentValue
    wait_for("playback from the asked place", lambda: slider.queryValue().currentValue > asked)

    # Snapshot through the save dialog; a name without suffix becomes a JPEG.
    press("Snapshot")
    snap = os.path.join(WORK, "snapshot")
    fill_file_dialog(dialog("Snapshot"), snap, "Save")
    wait_for("the snapshot file", lambda: os.path.getsize(snap + ".jpg") > 0 if os.path.exists(snap + ".jpg") else False)
    if open(snap + ".jpg", "rb").read(2) != b"\xff\xd8":
        fail("the snapshot is not a JPEG")

    # Save KML: the box names the written file.
    press("Save GPS data to KML file")
    box = dialog("Save KML")
    label = wait_for("the KML message", lambda: find(box, "label", re.compile("Save KML file")))
    match = re.match(r"Save KML file: (.*\.kml) OK\.$", label.name, re.IGNORECASE)
    if not match or not os.path.isfile(match.group(1)):
        fail("KML message %r" % label.name)
    press("OK", box)
    wait_for("the KML message to close", lambda: find(application(), "label", re.compile("Save KML file")) is None)

    # Unlock the first trip: its event recording loses its padlock letter.
    tick("Trips", "G0")
    press("Unlock files")
    # The question names how many are locked; the answer says how many were unlocked.
    question = dialog("Unlock files")
    wait_for("the unlock question", lambda: find(question, "label", re.compile("Locked recordings")))
    press("OK", question)
    wait_for("the unlocked file", lambda: os.path.exists(os.path.join(MEDIA, "FIL_0003.MP4")))
    wait_for("the unlock result",
             lambda: find(application(), "label", re.compile("Unlocked recordings: 1")))
    press("OK", dialog("Unlock files"))
    wait_for("the renamed row", lambda: rows("Recordings")[2][1] == "FIL_0003.MP4")

    # Copy the third trip into a folder.
    target = os.path.join(WORK, "backup")
    os.makedirs(target)
    tick("Trips", "G2")
    press("Save as")
    fill_file_dialog(dialog("Select a folder"), target, "Choose")
    for name in ("FILE0008.MP4", "FILE0009.MP4", "FILE0010.MP4"):
        wait_for("the copy of " + name,
                 lambda: os.path.exists(os.path.join(target, "DCIM", "100MEDIA", name)))
    if os.path.exists(os.path.join(target, "DCIM", "100MEDIA", "FILE0001.MP4")):
        fail("copied a trip that was not ticked")

    press("Close AP")
    status = proc.wait(30)
    if status != 0:
        fail("exit status %d" % status)
    print("PASS", flush=True)
finally:
    if proc.poll() is None:
        proc.kill()
