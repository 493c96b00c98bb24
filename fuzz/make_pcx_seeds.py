#!/usr/bin/env python3
"""Writes the seed inputs of the picture reader's fuzz target into corpus/pcx_reader/."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "pcx_reader")
os.makedirs(here, exist_ok=True)


def header(width, height):
    h = bytes([0x0A, 5, 1, 8]) + struct.pack("<6H", 0, 0, width - 1, height - 1, width, height)
    h += bytes(48) + bytes([0, 3]) + struct.pack("<2H", width, 1)
    h += bytes([32]) + b"fuzz seed picture file header.."[:32].ljust(32, b".")
    return h.ljust(128, b"\0")


def whole(choice):
    return bytes([choice])


def rectangle(choice, x1, y1, width, height):
    return bytes([choice]) + struct.pack("<2H", x1, y1) + bytes([width - 1, height - 1])


black_row = (b"\xff\x00" * 10 + b"\xca\x00") * 3
seeds = {
    "whole_black": whole(0) + header(640, 480) + black_row * 480,
    "whole_read_only_cut_short": whole(2) + header(640, 480) + black_row * 3 + b"\xc5",
    "whole_header_only": whole(0) + header(640, 480),
    # Runs that reach past the right edge, and the byte C0h as a pixel.
    "corner_runs_past_edge": rectangle(1, 630, 470, 10, 10) + header(10, 10)
    + (b"\xff\x11" + b"\xc0" * 3 + b"\xc1\xfe\x07\x08" + b"\xcb\x22") * 40,
    "small_literals": rectangle(1, 100, 200, 17, 5) + header(17, 5) + bytes(range(0, 192)) * 2,
    "small_read_only_empty": rectangle(3, 0, 0, 64, 48),
    # The top row at full width: a run FFh at column 630 reaches past the edge.
    "row_run_at_the_edge": bytes([4]) + header(640, 1)
    + (b"\xff\x07" * 10 + b"\xff\x09") * 3,
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
