#!/usr/bin/env python3
"""pty_board.py LINK OUT: a board on a USB serial line, as a pseudo-terminal.

Makes a pseudo-terminal pair and the symbolic link LINK to its slave, the
stable name a station is given (/dev/serial/by-id/... for a real board), and
appends every byte the station writes to OUT.N, N counting the devices from 1,
with the line's settings as the board side sees them in OUT.N.settings
("SPEED raw|cooked FRAMING FLOW"), rewritten as they change.

SIGUSR1 pulls the cable: LINK goes, the master closes, the slave hangs up,
and the slave's name goes to OUT.N.unplugged. SIGUSR2 puts it back: a new pair, LINK
pointing to its slave. OUT.1.slave names the first slave once it is ready.
"""
import os
import pty
import select
import signal
import sys
import termios

link, out = sys.argv[1:]
SPEEDS = {getattr(termios, name): name[1:] for name in dir(termios) if name[1:].isdigit() and name[0] == "B"}
device = {"n": 0, "master": None, "slave": None, "settings": None}
requests = []
signal.signal(signal.SIGUSR1, lambda *_: requests.append("unplug"))
signal.signal(signal.SIGUSR2, lambda *_: requests.append("plug"))


def path(suffix):
    return f"{out}.{device['n']}{suffix}"


def write_file(name, text):
    with open(name + ".new", "w") as f:
        f.write(text)
    os.replace(name + ".new", name)


def plug():
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    os.close(slave)  # the pair lives while the master is open
    device.update(n=device["n"] + 1, master=master, slave=name, settings=None)
    open(path(""), "wb").close()
    os.symlink(name, link)
    write_file(path(".slave"), name + "\n")


def unplug():
    # As udev does for a stable name: a dangling link could meet another
    # program's pseudo-terminal under the same number.
    os.unlink(link)
    os.close(device["master"])
    write_file(path(".unplugged"), device["slave"] + "\n")
    device["master"] = None


def note_settings():
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(device["master"])
    raw = not (lflag & (termios.ICANON | termios.ECHO | termios.ISIG)) and not (oflag & termios.OPOST)
    framing = "8N1" if (cflag & termios.CSIZE) == termios.CS8 and not cflag & (termios.PARENB | termios.CSTOPB) else "other"
    flow = "rtscts" if cflag & termios.CRTSCTS else "none"
    text = f"{SPEEDS.get(ospeed, ospeed)} {'raw' if raw else 'cooked'} {framing} {flow}\n"
    if text != device["settings"]:
        device["settings"] = text
        write_file(path(".settings"), text)


plug()
while True:
    while requests:
        unplug() if requests.pop(0) == "unplug" else plug()
    master = device["master"]
    if master is None:
        select.select([], [], [], 0.02)
        continue
    try:
        ready, _, _ = select.select([master], [], [], 0.02)
        note_settings()
        if ready:
            chunk = os.read(master, 64)
            with open(path(""), "ab") as f:
                f.write(chunk)
    except InterruptedError:
        pass
    except OSError:  # EIO while no slave is open: nothing to read yet
        select.select([], [], [], 0.02)
