#!/usr/bin/env python3
"""From an order written to the simulated board's line to its bridge pattern.

Runs the base's firmware (its real ELF) on simboard in real time, connects,
and writes ROUNDS orders cycling through 5, 6, 7, 8 and 9, so that each
changes the pattern, 10 to 30 ms apart as a station's frames write them.
Each round's time is from just before write(2) on the pseudo-terminal to the
stamp simboard put on the pins' change: the pseudo-terminal and simavr's part
that hand the byte to the UART, the byte's own time on the line at 9600 baud
(1.04 ms), and the firmware. Prints the median and the largest of the whole,
of its two parts (the second on the board's clock, which the host's stalls
do not lengthen), and how long the host held the simulation up.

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
total, line, firmware = [], [], []
board = Board().open_line()
try:
    board.wait_byte(1, board.write(1))
    for i in range(rounds):
        code = cycle[i % len(cycle)]
        before = board.write(code)
        handed = board.wait_byte(code, before)
        pins = board.wait_pins(PATTERNS[code], before)
        total.append(ms(pins.ns - before))
        line.append(ms(handed.ns - before))
        firmware.append(pins.board_ms - handed.board_ms)
        time.sleep(random.uniform(0.010, 0.030))
finally:
    held = board.close().strip().splitlines()


def figures(times):
    return f"median {statistics.median(times):.3f} ms, largest {max(times):.3f} ms"


print(f"firmware_latency: {rounds} orders, write to pins: {figures(total)}")
print(f"  write to the byte handed to the UART (pseudo-terminal, uart_pty, host): {figures(line)}")
print(f"  handed to pins on the board's clock (the byte on the line, the firmware): {figures(firmware)}")
print(f"  {held[-1] if held else 'simboard said nothing at its end'}")
