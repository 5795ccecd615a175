#!/usr/bin/env python3
"""Writes into a stand-in game's file what the game keeps in its six sites
before it is patched: its own size in the four size sites, and VALUE where
the build keeps its window procedure's address. Checks first that the image
lies at the game's base and that its sections hold all six sites. The
build passes the game's facts from their one home (cmake/game_build.cmake).

Usage: stamp_sites.py EXE --base BASE --sites ADDR:KIND,... --size WxH
                     --window-proc VALUE
"""
import argparse
import struct
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("--base", type=lambda v: int(v, 0), required=True)
    parser.add_argument("--sites", required=True)
    parser.add_argument("--size", required=True)
    parser.add_argument("--window-proc", type=lambda v: int(v, 0), required=True)
    args = parser.parse_args()
    path, base = args.exe, args.base
    width, height = (int(v) for v in args.size.split("x"))
    sites = [(int(a, 0), kind) for a, kind in (r.split(":") for r in args.sites.split(","))]
    values = {"Width": width, "Height": height, "ScaledWindowProc": args.window_proc}

    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    image_base = struct.unpack_from("<I" if magic == 0x10B else "<Q", data,
                                    pe + 24 + (28 if magic == 0x10B else 24))[0]
    if image_base != base:
        sys.exit(f"{path}: image base {image_base:#x}, not {base:#x}")
    sections = []
    for i in range(count):
        entry = pe + 24 + optional + 40 * i
        vsize, address, raw_size, raw = struct.unpack_from("<IIII", data, entry + 8)
        sections.append((address, vsize or raw_size, raw_size, raw))

    def holding(site):
        rva = site - base
        for s in sections:
            if s[0] <= rva and rva + 4 <= s[0] + s[1]:
                return s
        sys.exit(f"{path}: no section holds {site:#x}")

    def stamp(site, value):
        address, _, raw_size, raw = holding(site)
        within = site - base - address
        if within + 4 > raw_size:
            sys.exit(f"{path}: {site:#x} lies past its section's file data")
        struct.pack_into("<I", data, raw + within, value)

    for site, _ in sites:
        holding(site)
    for site, kind in sites:
        if kind in values:
            stamp(site, values[kind])
    open(path, "wb").write(data)


if __name__ == "__main__":
    main()
