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

from pe_file import PeFile  # beside this script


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

    pe = PeFile.open(path)
    if pe.base != base:
        sys.exit(f"{path}: image base {pe.base:#x}, not {base:#x}")

    def holding(site):
        if not pe.section(site - base, 4):
            sys.exit(f"{path}: no section holds {site:#x}")

    def stamp(site, value):
        offset = pe.file_offset(site - base, 4)
        if offset is None:
            sys.exit(f"{path}: {site:#x} lies past its section's file data")
        struct.pack_into("<I", pe.data, offset, value)

    for site, _ in sites:
        holding(site)
    for site, kind in sites:
        if kind in values:
            stamp(site, values[kind])
    open(path, "wb").write(pe.data)


if __name__ == "__main__":
    main()
