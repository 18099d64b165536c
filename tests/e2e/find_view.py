#!/usr/bin/env python3
"""Prints where the station's view stands on the screen of $DISPLAY, as "X Y"
of its top-left corner: the first place, left of LIMIT_X, where a row holds
exactly 481 pixels of the view in a row, walked up its centre column to the
view's top. The view's pixels are the black of its ground and the highlight
colour of its focus ring (Qt's default palette), which crosses every row.
Under a Wayland compositor no client can tell where its window stands."""
import subprocess
import sys

VIEW_WIDTH = 481
VIEW_COLOURS = (b"\0\0\0", bytes((0x30, 0x8C, 0xC6)))


def main():
    limit = int(sys.argv[1])
    shot = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                          capture_output=True, check=True).stdout
    magic, size, maxval, pixels = shot.split(b"\n", 3)
    width, height = map(int, size.split())
    assert magic == b"P6" and maxval == b"255"

    def of_view(x, y):
        i = 3 * (y * width + x)
        return pixels[i:i + 3] in VIEW_COLOURS

    for y in range(height):
        run = 0
        for x in range(min(width, limit) + 1):
            if x < width and of_view(x, y):
                run += 1
                continue
            # A longer run is no view: a screen the compositor has not
            # painted yet is black from edge to edge.
            if run == VIEW_WIDTH:
                left = x - run
                while y > 0 and of_view(left + VIEW_WIDTH // 2, y - 1):
                    y -= 1
                print(left, y)
                return 0
            run = 0
    return 1


sys.exit(main())
