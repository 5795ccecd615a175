#!/usr/bin/env python3
"""Resource checks of the kit's programs: the version resource, the icon
MAINICON and the application manifest.

Usage: check_resources.py FILE --version X.Y.Z [--description TEXT] [--dll]
                          [--windres TOOL]
--dll: a library, which has a version resource only.

windres copies the program's resources into a .res file, whose plain
layout this script reads. Prints one line per check; exits 1 when any fails.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
WINDRES = ["i686-w64-mingw32-windres", "x86_64-w64-mingw32-windres", "windres"]


def read_id(data, at):
    """A type or name: 0xFFFF and a number, or a UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, at)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def resources(res):
    """(type, name) -> data, from a .res file."""
    found = {}
    at = 0
    while at + 8 <= len(res):
        size, header = struct.unpack_from("<II", res, at)
        rtype, p = read_id(res, at + 8)
        name, p = read_id(res, p)
        if size:
            found[(rtype, name)] = res[at + header:at + header + size]
        at += header + size
        at = (at + 3) & ~3
    return found


def version_block(data, at=0):
    """One node of a version resource: key, value bytes, children."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[p:p + value_bytes]
    p = (p + value_bytes + 3) & ~3
    children = []
    while p < end:
        child = version_block(data, p)
        children.append(child)
        p = (p + child[3] + 3) & ~3
    return key, value, children, length


def version_strings(data):
    key, fixed, children, _ = version_block(data)
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, entries, _ in tables:
            for name, value, _, _ in entries:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    return key, fixed, strings


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("exe")
    p.add_argument("--description", default="QV4 Controls")
    p.add_argument("--version", required=True, help="the kit's version, X.Y.Z or X.Y.Z-MARK")
    p.add_argument("--dll", action="store_true")
    p.add_argument("--windres", action="append")
    a = p.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "r.res")
        last = ""
        for tool in a.windres or WINDRES:
            try:
                r = subprocess.run([tool, "-i", a.exe, "-O", "res", "-o", out],
                                   capture_output=True, text=True)
            except FileNotFoundError:
                continue
            if r.returncode == 0:
                break
            last = r.stderr.strip()
        else:
            sys.exit(f"check_resources: cannot read the resources of {a.exe}: {last}")
        with open(out, "rb") as f:
            found = resources(f.read())

    failures = 0

    def check(ok, what, detail=""):
        nonlocal failures
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail and not ok else ""))

    # Version: the numbers of the fixed part and the strings an explorer shows.
    versions = [d for (t, _), d in found.items() if t == RT_VERSION]
    check(len(versions) == 1, "one version resource", f"found {len(versions)}")
    if versions:
        key, fixed, strings = version_strings(versions[0])
        signature, _, ms, ls = struct.unpack_from("<IIII", fixed) if len(fixed) >= 16 else (0, 0, 0, 0)
        check(key == "VS_VERSION_INFO" and signature == 0xFEEF04BD, "version resource readable")
        numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        release, _, mark = a.version.partition("-")
        wanted = tuple(int(n) for n in release.split(".")) + (0,)
        check(numbers == wanted, f"file version {wanted}", f"found {numbers}")
        check(strings.get("ProductName") == "QV4 kit", 'ProductName "QV4 kit"',
              f"found {strings.get('ProductName')!r}")
        if not a.dll:
            # Without a requested execution level Windows guesses an installer
            # from these words and asks for elevation.
            names = [os.path.basename(a.exe)] + list(strings.values())
            words = [w for w in ("setup", "install", "update", "patch")
                     if any(w in n.lower() for n in names)]
            check(not words, "no installer words in its names", f"found {words}")
        check(strings.get("FileDescription") == a.description,
              f'FileDescription "{a.description}"', f"found {strings.get('FileDescription')!r}")
        text = release + ".0" + ("-" + mark if mark else "")
        for field in ("FileVersion", "ProductVersion"):
            check(strings.get(field) == text, f'{field} "{text}"', f"found {strings.get(field)!r}")
    if a.dll:
        # Windows guesses installers among programs only; a library has its
        # version alone.
        return 1 if failures else 0

    # Icon: the group MAINICON, each of its images present, small and large.
    group = found.get((RT_GROUP_ICON, "MAINICON"))
    check(group is not None, "icon group MAINICON",
          f"groups: {[n for (t, n) in found if t == RT_GROUP_ICON]}")
    if group:
        _, _, count = struct.unpack_from("<HHH", group)
        sizes, missing = [], []
        for i in range(count):
            w, h, _, _, _, _, _, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes.append(w or 256)
            if (RT_ICON, ident) not in found:
                missing.append(ident)
        check(count > 0 and not missing, f"MAINICON images present ({count})", f"missing {missing}")
        check(16 in sizes and 32 in sizes, f"MAINICON has 16 and 32 pixel images ({sizes})")

    # Manifest: visual styles of the common controls, DPI awareness.
    manifest = found.get((RT_MANIFEST, 1))
    check(manifest is not None, "application manifest (RT_MANIFEST 1)")
    if manifest:
        root = ET.fromstring(manifest)
        identities = [e.attrib for e in root.iter()
                      if e.tag.endswith("assemblyIdentity")
                      and e.attrib.get("name") == "Microsoft.Windows.Common-Controls"]
        check(any(i.get("version") == "6.0.0.0" for i in identities),
              "manifest asks for common controls 6.0.0.0")
        dpi = [(e.text or "").strip().lower() for e in root.iter() if e.tag.endswith("}dpiAware")]
        check(dpi == ["true/pm"], "manifest declares per-monitor DPI awareness (dpiAware)",
              f"found {dpi}")
        awareness = [(e.text or "").replace(" ", "").lower().split(",") for e in root.iter()
                     if e.tag.endswith("}dpiAwareness")]
        check(len(awareness) == 1 and awareness[0][0] == "permonitorv2",
              "manifest asks for per-monitor v2 first (dpiAwareness)", f"found {awareness}")
        # Without a requested execution level the 32-bit program runs with
        # file virtualization, as the game (which has no manifest) does: both
        # see the same qv4.ini under Program Files.
        levels = [e.attrib.get("level") for e in root.iter()
                  if e.tag.endswith("requestedExecutionLevel")]
        check(levels == [], "manifest requests no execution level", f"found {levels}")
        # Windows would then take a program that looks like an installer for
        # one and ask to elevate it.
        if versions:
            names = [os.path.basename(a.exe)] + list(strings.values())
            words = [w for w in ("setup", "install", "update", "patch")
                     if any(w in n.lower() for n in names)]
            check(not words, "name and version texts do not look like an installer",
                  f"found {words}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
