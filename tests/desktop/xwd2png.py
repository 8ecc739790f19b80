#!/usr/bin/python3
"""Converts an X window dump (xwd -root, 24/32-bit TrueColor ZPixmap) to PNG, optionally cropped."""
import struct, sys, zlib

def main():
    data = open(sys.argv[1], "rb").read()
    out = sys.argv[2]
    crop = [int(v) for v in sys.argv[3].split(",")] if len(sys.argv) > 3 else None
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    red_mask, green_mask, blue_mask = h[14], h[15], h[16]
    pixels = data[header_size + ncolors * 12:]
    x0, y0, w, hgt = crop if crop else (0, 0, width, height)
    x0, y0 = max(0, x0), max(0, y0)
    w, hgt = min(w, width - x0), min(hgt, height - y0)
    step = bpp // 8
    fmt = "<I" if byte_order == 0 else ">I"
    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s
    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(y0, y0 + hgt):
        row = bytearray(b"\0")
        base = y * bpl
        for x in range(x0, x0 + w):
            o = base + x * step
            v = struct.unpack(fmt, pixels[o:o + 4])[0] if step == 4 else int.from_bytes(pixels[o:o + 3], "little" if byte_order == 0 else "big")
            row += bytes(((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs))
        rows.append(bytes(row))
    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, hgt, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    open(out, "wb").write(png)

main()
