#!/usr/bin/env python3
"""news_pictures.py DIR: writes the pictures of the headless news feed into DIR: a wide banner
(800 x 400, drawn 400 x 200 in the list) and a taller card (800 x 600), each with bands and a
frame, so a screenshot shows where each picture sits."""
import struct, sys, zlib, os


def png(path, w, h, top, bottom, band):
    rows = []
    for y in range(h):
        t = y / (h - 1)
        base = [int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)]
        row = bytearray([0])
        for x in range(w):
            edge = x < 12 or y < 12 or x >= w - 12 or y >= h - 12
            stripe = (x + y) // 40 % 4 == 0
            c = (40, 30, 20) if edge else (band if stripe else tuple(base))
            row += bytes(c)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
png(os.path.join(out, "banner.png"), 800, 400, (230, 160, 60), (150, 60, 30), (250, 220, 120))
png(os.path.join(out, "card.png"), 800, 600, (70, 140, 200), (30, 60, 110), (150, 210, 240))
