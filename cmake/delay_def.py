#!/usr/bin/env python3
"""Writes a module-definition file listing every routine of a Windows
import library, for dlltool to make a delay-import library from it.

Usage: delay_def.py NM IMPORT_LIBRARY DLL_NAME OUTPUT.def
"""
import re
import subprocess
import sys


def main():
    nm, library, dll, out = sys.argv[1:5]
    symbols = subprocess.run([nm, library], check=True, capture_output=True, text=True).stdout
    # "__imp_Name" (64-bit) or "__imp__Name@N" (32-bit stdcall).
    names = sorted({m.group(2) for m in re.finditer(r" I __imp_(_?)(\S+)", symbols)})
    if not names:
        sys.exit(f"delay_def: no imports in {library}")
    with open(out, "w") as f:
        f.write(f"LIBRARY {dll}\nEXPORTS\n" + "".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
