#!/usr/bin/env python3
"""make_icon.py OUTDIR: draws the editor's icon (a blue shield with a gold Z)
and writes every picture of it the build installs or embeds:
  OUTDIR/zarnok.ico                             the Windows icon (16 to 256)
  OUTDIR/hicolor/NxN/apps/zarnok-editor.png     the Linux icon theme's sizes
All of them come from the one drawing below, so the two platforms cannot drift
apart. Only the standard library: it runs wherever python3 does."""
import os
import struct
import sys
import zlib

LINUX_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# 256 is stored as PNG (as Windows expects at that size); the small ones as
# bitmaps, which every Windows reads.
ICO_SIZES = (16, 24, 32, 48, 256)

EDGE = (40, 40, 60)
FIELD = (30, 70, 170)
GOLD = (235, 190, 40)


def colour(x, y):
    """The drawing, on a 32-unit square; (x, y) are pixel-centre coordinates
    of the 32-pixel icon (0 is the middle of the first pixel)."""
    cx = x - 15.5
    # Shield: straight top, sides curving to a point at the bottom.
    top, bottom = 3, 29
    if y < top - 0.5 or y > bottom + 0.5:
        return None
    half = 12.5 if y < 16 else 12.5 * (1 - ((y - 16) / (bottom + 0.5 - 16)) ** 1.6)
    if abs(cx) > half:
        return None
    if abs(cx) > half - 1.6 or y < top + 1.1:
        return EDGE
    # The Z: top bar, diagonal, bottom bar.
    zx0, zx1, zy0, zy1 = 9, 22, 8, 22
    if zx0 - 0.5 <= x <= zx1 + 0.5 and zy0 - 0.5 <= y <= zy1 + 0.5:
        if y <= zy0 + 2.5 or y >= zy1 - 2.5:
            return GOLD
        t = (y - zy0) / (zy1 - zy0)
        dx = zx1 - t * (zx1 - zx0)
        if abs(x - dx) <= 1.8:
            return GOLD
    return FIELD


def render(size):
    """Rows of (r, g, b, a), top row first, each pixel the average of a grid
    of samples so that edges are smooth at every size."""
    n = 4 if size <= 64 else 3
    scale = 32 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour((px + (sx + 0.5) / n) * scale - 0.5, (py + (sy + 0.5) / n) * scale - 0.5)
                    if c:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered:
                row.append((round(r / covered), round(g / covered), round(b / covered), round(255 * covered / (n * n))))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit icon bitmap: bottom-up BGRA, then an all-clear AND mask (the
    alpha channel decides), rows padded to 32 bits."""
    size = len(rows)
    xor = b"".join(bytes(v for (r, g, b, a) in row for v in (b, g, r, a)) for row in reversed(rows))
    and_mask = bytes(((size + 31) // 32) * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def ico(images):
    """images: (size, bytes) pairs; 256 is written as 0 in the directory."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main(outdir):
    drawn = {size: render(size) for size in sorted(set(LINUX_SIZES) | set(ICO_SIZES))}
    for size in LINUX_SIZES:
        folder = os.path.join(outdir, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "zarnok-editor.png"), "wb") as f:
            f.write(png(drawn[size]))
    images = [(size, png(drawn[size]) if size >= 256 else dib(drawn[size])) for size in ICO_SIZES]
    with open(os.path.join(outdir, "zarnok.ico"), "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTDIR")
    main(sys.argv[1])
