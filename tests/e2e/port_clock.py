#!/usr/bin/env python3
"""port_clock.py FIFO OUT: reads a station's trace port from FIFO and writes
one line "MICROSECONDS CODE" to OUT for each byte, MICROSECONDS being the wall
clock (the one bash's $EPOCHREALTIME reads) when the read returned it.

The FIFO is opened for reading and writing: the station's open then always
finds a reader, and the reader sees no end when the station and its stop
guard close their ends one after the other. OUT is created only once the FIFO
is open, so a caller waits for OUT before starting the station. Each line is
flushed at once: the caller reads OUT while the station runs.
"""
import os
import sys
import time

fifo, out = sys.argv[1:]
fd = os.open(fifo, os.O_RDWR)
with open(out, "w", buffering=1) as lines:
    while True:
        chunk = os.read(fd, 64)
        now = time.time_ns() // 1000
        lines.write("".join(f"{now} {code}\n" for code in chunk))
