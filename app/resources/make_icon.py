#!/usr/bin/env python3
"""Draws the program icon, tolvarimsek.ico: a count sheet with ticked rows, 16 and 32 pixels,
32-bit colour with alpha. Run it again only to change the drawing; the .ico is kept in the tree."""
import struct
import sys

PAPER, EDGE, INK, TICK, CLIP = (250, 250, 245, 255), (90, 90, 100, 255), (70, 110, 170, 255), \
    (40, 150, 60, 255), (150, 100, 50, 255)


def draw(n):
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    s = n / 32.0

    def rect(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(y1 * s))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(x1 * s))):
                px[y][x] = c

    rect(5, 3, 27, 31, EDGE)      # the sheet's border
    rect(6, 4, 26, 30, PAPER)
    rect(11, 1, 21, 6, CLIP)      # the clip at the top
    for row in range(4):          # four rows: a tick and a line each
        y = 10 + row * 5
        rect(8, y + 1, 10, y + 3, TICK)
        rect(10, y - 1, 12, y + 2, TICK)
        rect(14, y + 1, 24, y + 2, INK)
    return px


def image(n):
    px = draw(n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(struct.pack("BBBB", b, g, r, a) for row in reversed(px) for (r, g, b, a) in row)
    mask_row = ((n + 31) // 32) * 4
    mask = b"".join(
        bytes(int("".join("1" if px[y][x][3] == 0 else "0" for x in range(i, i + 8)).ljust(8, "0"), 2)
              for i in range(0, n, 8)).ljust(mask_row, b"\0")
        for y in reversed(range(n)))
    return header + colour + mask


def main(out):
    sizes = [16, 32]
    images = [image(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tolvarimsek.ico")
