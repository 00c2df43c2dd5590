#!/usr/bin/env python3
"""Draws the program's cursors: the hand cursor and the drag cursor. Run once;
the results are committed under assets/. The icon is assets/tessaloop.svg,
rendered by make-icon-pngs.sh."""
import struct
import sys
from pathlib import Path

HAND = [
    "..........##....................",
    ".........#..#...................",
    ".........#..#...................",
    ".........#..#...................",
    ".........#..#...................",
    ".........#..###.................",
    ".........#..#..###..............",
    ".........#..#..#..###...........",
    ".........#..#..#..#..#..........",
    ".....##..#..#..#..#..#..........",
    ".....#.#.#.....#..#..#..........",
    ".....#..##...........#..........",
    "......#..#...........#..........",
    "......#..............#..........",
    ".......#.............#..........",
    ".......#............#...........",
    "........#...........#...........",
    "........#..........#............",
    ".........#.........#............",
    ".........##########.............",
]

DRAG = [
    "................................",
    "...############.................",
    "...#..........##................",
    "...#..........#.#...............",
    "...#..........####..............",
    "...#.............#..............",
    "...#...#######...#..............",
    "...#.............#..............",
    "...#...#######...#..............",
    "...#.............#..............",
    "...#...#######...#..............",
    "...#.............#......#.......",
    "...#...#######...#.....###......",
    "...#.............#....#####.....",
    "...###############......#.......",
    "........................#.......",
    ".................#......#.......",
    "................##......#.......",
    "...............#########........",
    "................##..............",
    ".................#..............",
]


def rows_to_rgba(rows, ink, fill):
    """Outline pixels get ink; the inside of each row between outlines gets fill."""
    size = 32
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, row in enumerate(rows[:size]):
        marks = [x for x, c in enumerate(row) if c == "#"]
        if len(marks) >= 2:
            for x in range(marks[0], marks[-1] + 1):
                px[y][x] = fill
        for x in marks:
            px[y][x] = ink
    return px


def dib(px):
    """32-bit BMP payload of an ICO/CUR entry: header, bottom-up pixels, AND mask."""
    size = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(
        bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask_rows = []
    for row in reversed(px):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        mask_rows.append(struct.pack(">I", bits))
    return header + pixels + b"".join(mask_rows)


def ico(px, kind, hotspot=(0, 0)):
    payload = dib(px)
    planes_or_x, bits_or_y = (1, 32) if kind == 1 else hotspot
    head = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, planes_or_x, bits_or_y, len(payload), 6 + 16)
    return head + entry + payload


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    black, white = (0, 0, 0, 255), (255, 255, 255, 255)
    (out / "HAND-M.CUR").write_bytes(ico(rows_to_rgba(HAND, black, white), 2, hotspot=(10, 0)))
    (out / "drag.ico").write_bytes(ico(rows_to_rgba(DRAG, black, white), 1))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets")
