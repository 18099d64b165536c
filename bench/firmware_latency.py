#!/usr/bin/env python3
"""From an order written to the simulated board's line to its bridge pattern.

Runs the base's firmware (its real ELF) on simboard in real time, connects,
and writes ROUNDS orders cycling through 5, 6, 7, 8 and 9, so that each
changes the pattern, 10 to 30 ms apart as a station's frames write them.
Each round's time is from just before write(2) on the pseudo-terminal to the
stamp simboard put on the pins' change: the byte's own time on the line at
9600 baud (1.04 ms), simavr's part that hands it to the UART, and the
firmware. Prints the median and the largest, and how far the simulation ever
lagged behind the wall clock.

Usage: bench/firmware_latency.py [ROUNDS]   (after ./dev test or ./dev bench)
"""
import os
import random
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "firmware"))
build = os.path.join(here, "..", "build")
os.environ.setdefault("SIMBOARD", os.path.join(build, "bin", "simboard"))
os.environ.setdefault("FIRMWARE", os.path.join(build, "firmware", "base-firmware.elf"))

from board import PATTERNS, Board, ms  # noqa: E402

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 100
cycle = [5, 6, 7, 8, 9]
times = []
board = Board().open_line()
try:
    board.wait_byte(1, board.write(1))
    for i in range(rounds):
        code = cycle[i % len(cycle)]
        before = board.write(code)
        times.append(ms(board.wait_pins(PATTERNS[code], before).ns - before))
        time.sleep(random.uniform(0.010, 0.030))
finally:
    lag = board.close().strip().splitlines()
times.sort()
print(f"firmware_latency: {rounds} orders, write to pins: median {statistics.median(times):.3f} ms, "
      f"largest {times[-1]:.3f} ms; {lag[-1] if lag else 'simboard said nothing at its end'}")
