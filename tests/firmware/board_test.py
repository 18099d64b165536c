#!/usr/bin/env python3
"""The firmware's real ELF on the simulated board, driven through its
pseudo-terminal as a station drives it: the orders' patterns, the modes, the
wandering, and the heartbeat's timeout. How fast a pattern follows its byte
is measured by bench/firmware_latency.py, not asserted here.

Usage: SIMBOARD=... FIRMWARE=... board_test.py [TestCase]"""
import time
import unittest

from board import PATTERNS, STILL, Board, ms


def beat(board, code, period, count, gaps=()):
    """The station's heartbeat: `code` written `count` times, `period` seconds
    apart on a fixed schedule, or after each of `gaps` (seconds) when given;
    returns the moment of the last write."""
    gaps = list(gaps) or [period] * (count - 1)
    start = time.monotonic()
    due = 0.0
    for gap in [0.0] + gaps:
        due += gap
        time.sleep(max(0.0, start + due - time.monotonic()))
        last = board.write(code)
    return last


def changes_after(board, since, codes, expected):
    """Writes `codes` 20 ms apart and returns the pins' changes after `since`
    once as many as expected have come (or 2 s have gone by), and 20 ms more
    for any that should not follow."""
    for code in codes:
        board.write(code)
        time.sleep(0.02)
    deadline = time.monotonic() + 2.0
    while len(board.pins(since)) < len(expected) and time.monotonic() < deadline:
        time.sleep(0.005)
    time.sleep(0.02)
    return [s.value for s in board.pins(since)]


class OrdersTest(unittest.TestCase):
    def test_each_move_and_the_stop_give_their_pattern_in_one_change(self):
        with Board() as board:
            board.open_line()
            board.wait_byte(1, board.write(1))
            codes = [5, 9, 6, 9, 7, 9, 8, 9, 5, 6, 7, 8, 9]
            start = time.monotonic_ns()
            for code in codes:
                before = board.write(code)
                board.wait_pins(PATTERNS[code], before)
            # One change per order: the four pins never pass through a mixed pattern.
            self.assertEqual([s.value for s in board.pins(start)], [PATTERNS[c] for c in codes])

    def test_the_modes_as_the_codes_define_them(self):
        cases = [
            ("a move before the connect does nothing", [5, 1, 6], ["0101"]),
            ("the disconnect stops, and moves wait for the next connect", [1, 5, 4, 6, 1, 7],
             ["1010", STILL, "0110"]),
            ("the start and mode orders stop a commanded move", [1, 5, 0, 6, 1, 7, 2],
             ["1010", STILL, "0101", STILL, "0110", STILL]),
            ("the autonomous mode while disconnected stays disconnected", [3, 5, 1, 6], ["0101"]),
            ("the wandering base ignores moves and stops, until it is commanded again", [1, 3, 7, 9, 1, 8, 2, 8],
             ["1010", STILL, "1001"]),
            ("the disconnect ends the wandering", [1, 3, 4, 5, 1, 6], ["1010", STILL, "0101"]),
            ("a repeated move changes nothing", [1, 5, 5, 5, 6], ["1010", "0101"]),
            ("bytes that are no order are ignored", [1, 10, 5, 0x37, 255, 6], ["1010", "0101"]),
        ]
        for name, codes, changes in cases:
            with self.subTest(name), Board() as board:
                board.open_line()
                self.assertEqual(changes_after(board, time.monotonic_ns(), codes, changes), changes)

    def test_the_wandering_drives_ahead_and_turns_right_in_turn(self):
        with Board() as board:
            board.open_line()
            board.write(1)
            ahead = board.wait_pins("1010", board.write(3))
            turn = board.wait_pins("1001", ahead.ns, 4.0)
            again = board.wait_pins("1010", turn.ns, 4.0)
            # On the board's clock, its 1 ms tick apart.
            self.assertAlmostEqual(turn.board_ms - ahead.board_ms, 2000, delta=2)
            self.assertAlmostEqual(again.board_ms - turn.board_ms, 500, delta=2)


class HeartbeatTest(unittest.TestCase):
    def assertStopsAfterSilence(self, board, stop):
        """The stop came two to three periods after the last byte, on the board's clock."""
        last, period = board.heartbeat(stop)
        silence = stop.board_ms - last.board_ms
        said = f"{silence:.1f} ms after the last byte on the board's clock, period {period:.1f} ms"
        # One late repeat is forgiven; three periods of silence are not.
        self.assertGreaterEqual(silence, 2 * period, f"stopped too soon: {said}")
        self.assertLessEqual(silence, 3 * period, f"stopped too late: {said}")
        return said

    def test_the_heartbeat_keeps_a_move_and_its_silence_stops_it(self):
        for period in (0.02, 0.1, 1.0):
            with self.subTest(period=period), Board() as board:
                board.open_line()
                board.write(1)
                beat(board, 9, period, 4)
                moving = board.wait_pins("1010", board.write(5))
                last = beat(board, 5, period, max(3, int(1.0 / period)))
                stop = board.wait_pins(STILL, moving.ns, 3 * period + 2.0)
                said = self.assertStopsAfterSilence(board, stop)
                print(f"heartbeat {period * 1000:.0f} ms: stopped {said}; {ms(stop.ns - last):.1f} ms after the last write")

    def test_a_late_repeat_does_not_lengthen_the_timeout(self):
        with Board() as board:
            board.open_line()
            board.write(1)
            beat(board, 9, 0.1, 4)
            moving = board.wait_pins("1010", board.write(5))
            beat(board, 5, 0.1, 0, gaps=[0.1, 0.1, 0.1, 0.18, 0.1])
            stop = board.wait_pins(STILL, moving.ns, 2.0)
            self.assertStopsAfterSilence(board, stop)
            self.assertLessEqual(board.heartbeat(stop)[1], 120)

    def test_an_order_that_came_once_under_a_heartbeat_times_out_then_is_obeyed_again(self):
        with Board() as board:
            board.open_line()
            board.write(1)
            beat(board, 9, 0.1, 4)
            before = board.write(7)
            board.wait_pins("0110", before)
            self.assertStopsAfterSilence(board, board.wait_pins(STILL, before, 2.0))
            board.wait_pins("0110", board.write(7))

    def test_without_a_heartbeat_an_order_stays_latched(self):
        # One click, two and three clicks of the same button: no heartbeat.
        cases = [[1, 5], [1, 5, 5], [1, 5, 5, 5]]
        boards = [Board().open_line() for _ in cases]
        try:
            for board, codes in zip(boards, cases):
                for code in codes:
                    board.write(code)
                    time.sleep(0.3)
            for board in boards:
                board.wait_pins("1010", 0)
            # Longer than the longest timeout a heartbeat could arm: 2.5 x 1.25 s.
            time.sleep(3.5)
            for board, codes in zip(boards, cases):
                self.assertEqual(board.pattern(), "1010", f"{codes} stopped: {board.stamps}")
        finally:
            for board in boards:
                board.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
