#!/usr/bin/env python3
"""Writes into a stand-in game's file what the game keeps in its rows before
it is patched: 640 x 480 in the four size rows, and VALUE where the game's
build keeps its window procedure's address (row 6, 0x45733E). Checks first
that the image lies at 0x400000 and that its sections hold all six rows.

Usage: stamp_rows.py EXE VALUE
"""
import struct
import sys

ROWS = [0x45749A, 0x45749F, 0x457567, 0x45757D, 0x4B9224, 0x45733E]
BASE = 0x400000


def main():
    path, value = sys.argv[1], int(sys.argv[2], 0)
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    base = struct.unpack_from("<I" if magic == 0x10B else "<Q", data,
                              pe + 24 + (28 if magic == 0x10B else 24))[0]
    if base != BASE:
        sys.exit(f"{path}: image base {base:#x}, not {BASE:#x}")
    sections = []
    for i in range(count):
        entry = pe + 24 + optional + 40 * i
        vsize, address, raw_size, raw = struct.unpack_from("<IIII", data, entry + 8)
        sections.append((address, vsize or raw_size, raw_size, raw))

    def holding(row):
        rva = row - BASE
        for s in sections:
            if s[0] <= rva and rva + 4 <= s[0] + s[1]:
                return s
        sys.exit(f"{path}: no section holds {row:#x}")

    def stamp(row, value):
        address, _, raw_size, raw = holding(row)
        within = row - BASE - address
        if within + 4 > raw_size:
            sys.exit(f"{path}: {row:#x} lies past its section's file data")
        struct.pack_into("<I", data, raw + within, value)

    for row in ROWS:
        holding(row)
    for row, size in zip(ROWS[:4], (480, 640, 640, 480)):
        stamp(row, size)
    stamp(ROWS[5], value)
    open(path, "wb").write(data)


if __name__ == "__main__":
    main()
