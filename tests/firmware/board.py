"""The base's board for the firmware's runs: simboard running the firmware's
real ELF, its UART on a pseudo-terminal, and the stamps of what it was handed
and what its bridge pins did, read back as they come.

SIMBOARD and FIRMWARE name the program and the ELF (CTest sets them)."""
import os
import subprocess
import tempfile
import termios
import time
import tty

PATTERNS = {5: "1010", 6: "0101", 7: "0110", 8: "1001", 9: "0000"}
STILL = "0000"
# One byte's time on the line at 9600 baud, 8N1: ten bits, and a little.
BYTE_MS = 1.1


class Stamp:
    """ns: CLOCK_MONOTONIC; board_ms: the board's own clock, which stands
    still while the host holds the simulation up."""

    def __init__(self, line):
        ns, us, self.kind, self.value = line.split()
        self.ns = int(ns)
        self.board_ms = int(us) / 1000

    def __repr__(self):
        return f"{self.ns / 1e6:.3f} ms (board {self.board_ms:.3f} ms) {self.kind} {self.value}"


def ms(ns):
    return ns / 1e6


class Board:
    """A board powered on at construction; close() (or `with`) ends it."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="simboard-")
        self.stamp_file = os.path.join(self.folder.name, "stamps")
        self.process = subprocess.Popen(
            [os.environ["SIMBOARD"], os.environ["FIRMWARE"], self.stamp_file],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.pty = None
        for line in self.process.stdout:
            if line.startswith("pty "):
                self.pty = line.split()[1]
                break
        if self.pty is None:
            raise AssertionError(f"simboard named no pseudo-terminal: {self.process.stderr.read()}")
        self.stamps = []
        self._offset = 0
        self.line = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.line is not None:
            os.close(self.line)
            self.line = None
        self.process.terminate()
        _, err = self.process.communicate(timeout=10)
        self.folder.cleanup()
        if self.process.returncode != 0:
            raise AssertionError(f"simboard ended with status {self.process.returncode}: {err}")
        return err

    def open_line(self):
        """The station's end of the line, raw at 9600 baud."""
        self.line = os.open(self.pty, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.line)
        attributes = termios.tcgetattr(self.line)
        attributes[4] = attributes[5] = termios.B9600
        termios.tcsetattr(self.line, termios.TCSANOW, attributes)
        return self

    def write(self, *codes):
        """Writes each code as one byte; returns the moment before the last write."""
        for code in codes:
            before = time.monotonic_ns()
            os.write(self.line, bytes([code]))
        return before

    def read(self):
        with open(self.stamp_file) as f:
            f.seek(self._offset)
            text = f.read()
        complete = text[:text.rfind("\n") + 1]
        self._offset += len(complete)
        self.stamps += [Stamp(line) for line in complete.splitlines()]
        return self.stamps

    def pins(self, since=0):
        return [s for s in self.read() if s.kind == "pins" and s.ns >= since]

    def bytes_in(self, since=0):
        return [s for s in self.read() if s.kind == "byte" and s.ns >= since]

    def wait(self, found, seconds, what):
        """Polls the stamps until found(stamps) gives something, for `seconds` at most."""
        deadline = time.monotonic() + seconds
        while True:
            result = found(self.read())
            if result:
                return result
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} within {seconds} s; stamps: {self.stamps[-12:]}")
            time.sleep(0.002)

    def wait_pins(self, pattern, since, seconds=2.0):
        """The first change of the pins to `pattern` at or after `since`."""
        return self.wait(lambda _: next((s for s in self.pins(since) if s.value == pattern), None),
                         seconds, f"pins {pattern} after {ms(since):.3f} ms")

    def wait_byte(self, code, since, seconds=2.0):
        return self.wait(lambda _: next((s for s in self.bytes_in(since) if s.value == str(code)), None),
                         seconds, f"byte {code} after {ms(since):.3f} ms")

    def heartbeat(self, stamp):
        """What the firmware had heard by `stamp`, on the board's clock: the
        last byte handed to it, and the heartbeat's period in ms as the
        README defines it (the middle one of the last three gaps between equal
        bytes, at least 20 ms). A byte handed less than its time on the line
        before was still on its way into the UART."""
        handed = [s for s in self.bytes_in() if s.board_ms < stamp.board_ms - BYTE_MS]
        gaps = [b.board_ms - a.board_ms for a, b in zip(handed, handed[1:]) if a.value == b.value]
        last_three = sorted(gaps[-3:])
        middle = last_three[len(last_three) // 2] if last_three else 0
        return handed[-1], max(20.0, middle)

    def pattern(self):
        """The pins as they stand now."""
        return self.pins()[-1].value
