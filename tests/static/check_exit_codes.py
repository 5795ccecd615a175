#!/usr/bin/env python3
"""The launcher's exit codes as its code defines them (launcher/outcome.h)
against the tables of both readmes: each code once, none that the code
lacks, in the code's order.

Usage: check_exit_codes.py ROOT
Prints one line per check and exits 1 when one fails.
"""
import pathlib
import re
import sys


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    header = (root / "launcher/outcome.h").read_text(encoding="utf-8")
    enum = re.search(r"enum class Refusal[^{]*\{(.*?)\};", header, re.S)
    codes = [int(c) for c in re.findall(r"^\s*\w+\s*=\s*(\d+),", enum.group(1), re.M)]
    codes += [int(c) for c in re.findall(r"constexpr int kCancelled = (\d+);", header)]
    if len(codes) < 2:
        print("FAIL: launcher/outcome.h: no exit codes found")
        return 1

    readmes = {
        # The README's table: "| 101 | what | what to do |".
        "README.md": re.compile(r"^\| (\d{3}) \|", re.M),
        # The player's readme: "  101  what", indented by two.
        "docs/player-readme.txt": re.compile(r"^  (\d{3})  \S", re.M),
    }
    failed = False
    for name, row in readmes.items():
        found = [int(c) for c in row.findall((root / name).read_text(encoding="utf-8"))]
        if found == codes:
            print(f"ok: {name} lists the codes {codes[0]} to {codes[-1]} as the code has them")
            continue
        failed = True
        missing = [c for c in codes if c not in found]
        extra = [c for c in found if c not in codes]
        twice = sorted({c for c in found if found.count(c) > 1})
        print(f"FAIL: {name}: listed {found}; the code has {codes}"
              f"{'; missing ' + str(missing) if missing else ''}"
              f"{'; not in the code ' + str(extra) if extra else ''}"
              f"{'; twice ' + str(twice) if twice else ''}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
