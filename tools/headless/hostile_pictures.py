#!/usr/bin/env python3
"""hostile_pictures.py DIR: writes the pictures a hostile news server serves into DIR:
- huge.png: a real PNG of 30,000 x 30,000 black pixels (2.6 MB on the wire, 2.7 GB decoded);
- big.png: a PNG signature followed by 5 MiB of filler, past the news pictures' byte bound."""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def huge_png(path, w=30000, h=30000, rows_per_block=1000):
    # Every row is the same (filter 0, black): a block of rows compressed once with a full flush
    # (which resets the compressor) repeats to make the whole stream; the zlib trailer's Adler-32
    # of n zero bytes is (n mod 65521) << 16 | 1.
    row = 1 + w * 3
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = c.compress(bytes(row * rows_per_block)) + c.flush(zlib.Z_FULL_FLUSH)
    n = row * h
    stream = (b"\x78\xda" + block * (h // rows_per_block) + b"\x03\x00" +
              struct.pack(">I", ((n % 65521) << 16) | 1))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", stream))
        f.write(chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    huge_png(os.path.join(out, "huge.png"))
    with open(os.path.join(out, "big.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"\x00" * (5 << 20))


if __name__ == "__main__":
    main()
