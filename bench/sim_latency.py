#!/usr/bin/env python3
"""From a byte written into the simulated base's FIFO to its pose line read back.

Runs the real basestation-sim on Qt's offscreen platform, reading a FIFO and
writing its pose to standard output, and writes ROUNDS bytes (a move, a stop,
the other move, a stop, in turn, so that each changes the order) at 10 to 30
ms intervals, as a station writes at most once a frame. Each round's time is
from just before write(2) to the moment this script has read the line the
byte made: the simulator's reader, its motion model and its pose file, and a
pipe back. Prints the median, the 99th percentile and the largest.

Usage: bench/sim_latency.py [ROUNDS]   (after ./dev test or ./dev bench)
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
program = os.environ.get("SIM", os.path.join(here, "..", "build", "bin", "basestation-sim"))
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 1000

with tempfile.TemporaryDirectory() as folder:
    fifo = os.path.join(folder, "port")
    os.mkfifo(fifo)
    sim = subprocess.Popen([program, "-platform", "offscreen", "--pose", "-", fifo],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        lines = sim.stdout
        lines.readline()  # listening
        station = os.open(fifo, os.O_WRONLY)

        def line_for(code):
            while True:
                fields = lines.readline().split()
                if fields[3] == str(code).encode():
                    return

        os.write(station, bytes([1]))
        line_for(1)
        times = []
        cycle = [7, 9, 8, 9]
        for i in range(rounds):
            time.sleep(random.uniform(0.010, 0.030))
            code = cycle[i % len(cycle)]
            before = time.monotonic_ns()
            os.write(station, bytes([code]))
            line_for(code)
            times.append((time.monotonic_ns() - before) / 1e6)
        os.close(station)
    finally:
        sim.kill()
        sim.wait()

times.sort()
print(f"sim_latency: {rounds} bytes, write to pose line read back: median {statistics.median(times):.3f} ms, "
      f"99th percentile {times[int(0.99 * len(times))]:.3f} ms, largest {times[-1]:.3f} ms")
