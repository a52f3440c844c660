#!/usr/bin/env python3
"""Draws the editor's icon (a blue shield with a gold Z) and writes it as a
32x32, 32-bit .ico file. Run once; its output is app/win32/zarnok.ico."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    cx = x - 15.5
    # Shield: straight top, sides curving to a point at the bottom.
    top, bottom = 3, 29
    if y < top or y > bottom:
        return None
    half = 12 if y < 16 else 12 * (1 - ((y - 16) / (bottom - 16)) ** 1.6)
    if abs(cx) > half:
        return None
    edge = abs(cx) > half - 1.6 or y < top + 1.6
    if edge:
        return (40, 40, 60, 255)
    # The Z: top bar, diagonal, bottom bar.
    zx0, zx1, zy0, zy1 = 9, 22, 8, 22
    if zx0 <= x <= zx1 and zy0 <= y <= zy1:
        if y <= zy0 + 2 or y >= zy1 - 2:
            return (235, 190, 40, 255)
        t = (y - zy0) / (zy1 - zy0)
        dx = zx1 - t * (zx1 - zx0)
        if abs(x - dx) <= 1.8:
            return (235, 190, 40, 255)
    return (30, 70, 170, 255)


def main(path):
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(SIZE):
            p = pixel(x, y)
            r, g, b, a = p if p else (0, 0, 0, 0)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = bytes(4)  # 32 bits per row, all opaque: alpha decides
    and_mask = mask_row * SIZE
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22) + image
    with open(path, "wb") as f:
        f.write(ico)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "app/win32/zarnok.ico")
