#!/usr/bin/env python3
"""stop_times.py JOURNAL SINCE: the first stop (9) a station's port took at or
after SINCE (seconds since the epoch, as bash's $EPOCHREALTIME reads them),
by the station's own journal. Prints three whole numbers of milliseconds:
from SINCE to that stop, from the last move (5 to 8) the port took before it
to that stop, and from the first move the port took after SINCE (or, if none,
the last before) to that stop. Prints nothing when there is no such stop yet.

The times are the journal's, stamped by the station as its port took each
byte: how late a script saw the byte, or sent its signal, counts in none.
"""
import datetime
import json
import sys

MOVES = {5, 6, 7, 8}
STOP = 9


def port_writes(path):
    """(wall seconds, first and last monotonic ms, code) of each line of bytes
    written: a fold's wall time is its first repeat's."""
    with open(path, encoding="utf-8") as journal:
        for raw in journal:
            try:
                line = json.loads(raw)
            except ValueError:
                continue  # a line cut by a crash
            if line.get("kind") != "port" or line.get("result") != "written":
                continue
            wall = datetime.datetime.fromisoformat(line["time"]).timestamp()
            yield wall, line["mono_ms"], line.get("last_mono_ms", line["mono_ms"]), line["code"]


def main():
    path, since = sys.argv[1], float(sys.argv[2])
    # The journal's wall times are whole milliseconds, cut.
    since -= 0.001
    first_move_ms = last_move_ms = None
    for wall, first_ms, last_ms, code in port_writes(path):
        if code == STOP and wall > since and last_move_ms is not None:
            print(max(0, round((wall - since) * 1000) - 1), first_ms - last_move_ms,
                  first_ms - (first_move_ms if first_move_ms is not None else last_move_ms))
            return
        if code in MOVES:
            last_move_ms = last_ms
            if wall > since and first_move_ms is None:
                first_move_ms = first_ms


main()
