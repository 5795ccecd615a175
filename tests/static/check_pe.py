#!/usr/bin/env python3
"""Static checks of a shipped Windows binary (PE), from `objdump -p` and `nm`.

Usage:
  check_pe.py BINARY [--machine i386|amd64] [--format pe32|pe32+]
              [--kind dll|exe] [--subsystem gui|console] [--no-exports]
              [--system-imports | --allowed-imports DLL,DLL,...]
              [--stdcall NAME@BYTES ... (--objects FILE... | --map FILE)]
              [--linked-from NAME --map FILE --objects FILE...]
              [--max-size BYTES] [--delay-imports DLL,DLL,...]
              [--objdump TOOL] [--nm TOOL]

Examples:
  check_pe.py qv4_patch.dll --machine i386 --format pe32 --kind dll \\
      --no-exports --system-imports \\
      --stdcall _ScaledWindowProc@16 --objects routines.obj
  check_pe.py QV4Controls.exe --machine i386 --format pe32 --kind exe \\
      --subsystem gui --no-exports --system-imports

--stdcall names are given as the 32-bit compiler decorates them ("_Name@N");
they are looked up among the symbols that `nm` lists as defined in the
objects or archives given with --objects, or in a linker map (which ld
writes without the leading underscore; both spellings are accepted there).

--linked-from NAME checks in the linker map that the binary's NAME came from
one of the --objects, not from a library: the runtime brings a default
_DllMain@12 that a DllMain of ours which lost its decoration would leave in
place without a word from the linker.
--delay-imports checks that the binary loads each DLL named at its first call
and that every routine it takes from one leads, until then, to the stub that
loads it. A linker that drops a stub leaves the routine's slot empty, and the
first call jumps to address 0.

Prints one line per check and exits 1 when any fails, 2 on a usage error.
"""

import argparse
import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from pe_file import PeFile  # noqa: E402

# DLLs that come with Windows (and Wine); a statically linked binary needs
# nothing else beside it.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll",
    "msvcrt.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll", "ole32.dll",
    "oleaut32.dll", "uxtheme.dll", "version.dll", "winmm.dll", "imm32.dll",
    "ntdll.dll", "ws2_32.dll", "gdiplus.dll", "dwmapi.dll", "msimg32.dll",
}

OBJDUMPS = ["i686-w64-mingw32-objdump", "x86_64-w64-mingw32-objdump", "objdump"]
NMS = ["i686-w64-mingw32-nm", "x86_64-w64-mingw32-nm", "nm"]


def run(tools, args):
    """Output of the first tool that understands the file."""
    last = ""
    for tool in tools:
        try:
            result = subprocess.run([tool] + args, capture_output=True, text=True)
        except FileNotFoundError:
            continue
        if result.returncode == 0:
            return result.stdout
        last = result.stderr.strip()
    sys.exit(f"check_pe: none of {', '.join(tools)} could read {args[-1]}: {last}")


class Pe:
    def __init__(self, path, objdump):
        text = run(objdump, ["-p", "-f", path])
        self.text = text
        m = re.search(r"architecture:\s*([\w:-]+)", text)
        self.architecture = m.group(1) if m else ""
        m = re.search(r"^Magic\s+([0-9a-fA-F]+)", text, re.M)
        self.magic = int(m.group(1), 16) if m else None
        m = re.search(r"^Characteristics\s+0x([0-9a-fA-F]+)", text, re.M)
        self.characteristics = int(m.group(1), 16) if m else 0
        m = re.search(r"^Subsystem\s+([0-9a-fA-F]+)", text, re.M)
        self.subsystem = int(m.group(1), 16) if m else None
        self.imports = [d.lower() for d in re.findall(r"DLL Name:\s*(\S+)", text)]
        self.exports = self._exports(text)

    @staticmethod
    def _exports(text):
        """Exported routines: names, or ordinals where there are no names. An
        export directory that counts no entries exports nothing."""
        m = re.search(r"^Number in:\s*\n\s*Export Address Table\s+([0-9a-fA-F]+)\s*\n"
                      r"\s*\[Name Pointer/Ordinal\] Table\s+([0-9a-fA-F]+)", text, re.M)
        if not m:
            return []  # no export directory at all
        names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)\s*$",
                           text.split("[Ordinal/Name Pointer] Table", 1)[-1].split("\n\n\n")[0],
                           re.M)
        addresses, named = int(m.group(1), 16), int(m.group(2), 16)
        if names:
            return names
        return [f"{addresses} unnamed"] if addresses or named else []


IMAGE_FILE_DLL = 0x2000
SUBSYSTEMS = {"gui": 2, "console": 3}
MACHINES = {"i386": "i386", "amd64": "i386:x86-64"}
FORMATS = {"pe32": 0x10B, "pe32+": 0x20B}


class Image(PeFile):
    """A shipped binary's bytes, with what the delay-load checks read."""

    def __init__(self, path):
        with open(path, "rb") as f:
            super().__init__(f.read())

    def delay_descriptors(self):
        """DLL name -> descriptor RVA. The GNU linker leaves the directory
        entry empty, so the descriptors are found by their shape: RVA-based,
        a DLL name, a module handle, an address table and a name table."""
        found = {}
        for rva, vsize, _, raw_size, _ in self.sections:
            for at in range(rva, rva + min(vsize, raw_size) - 31, 4):
                attrs, name, hmod, iat, names = (self.u32(at + 4 * k) for k in range(5))
                if attrs != 1 or not all(self.section(r) for r in (name, hmod, iat, names)):
                    continue
                dll = self.string(name)
                if re.fullmatch(r"[\w.-]+\.dll", dll, re.I):
                    found.setdefault(dll.lower(), at)
        return found

    def delay_entries(self, descriptor):
        """(routine, problem or None) for each routine of one descriptor."""
        iat, names = self.u32(descriptor + 12), self.u32(descriptor + 16)
        size = 8 if self.pe32plus else 4
        entries = []
        for i in range(4096):
            name_ref = self.pointer(names + i * size)
            if not name_ref:
                break
            ordinal = name_ref >> (size * 8 - 1)
            routine = (f"#{name_ref & 0xFFFF}" if ordinal else self.string(name_ref + 2))
            slot = iat + i * size
            target = self.pointer(slot)
            entries.append((routine, self._stub_problem(slot, target)))
        return entries

    def _stub_problem(self, slot, target):
        if not target:
            return "its slot is empty"
        rva = target - self.base
        sec = self.section(rva)
        if not sec or not sec[4]:
            return f"its slot leads to {target:#x}, outside the code"
        code = self.read(rva, 7) or b""
        # The stub hands the slot's address to the loading routine: mov eax,
        # slot (32-bit) or lea rax, [rip+slot] (64-bit).
        if not self.pe32plus and code[:1] == b"\xb8" and \
                struct.unpack_from("<I", code, 1)[0] == self.base + slot:
            return None
        if self.pe32plus and code[:3] == b"\x48\x8d\x05" and \
                rva + 7 + struct.unpack_from("<i", code, 3)[0] == slot:
            return None
        return f"its slot leads to {target:#x}, which is not its loading stub"


def defined_symbols(objects, nm):
    names = set()
    for path in objects:
        for line in run(nm, ["--defined-only", path]).splitlines():
            parts = line.split()
            if len(parts) >= 3 and parts[1] in "TtDdBbRr":
                names.add(parts[2])
    return names


def map_symbols(path):
    names = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"\s+0x[0-9a-fA-F]+\s+(\S+)\s*$", line)
            if m:
                names.add(m.group(1))
    return names


def map_origins(path):
    """Symbol -> the input file whose section defines it, from an ld map."""
    origins = {}
    current = None
    pending = False  # a section name alone on its line; its file follows
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if not line.startswith(" ") or line.startswith(" *"):
                current, pending = None, False
                continue
            m = re.match(r"^ (\S+)?\s+0x[0-9a-fA-F]+\s+0x[0-9a-fA-F]+\s+(\S.*?)\s*$", line)
            if m and (m.group(1) or pending):
                current, pending = m.group(2), False
                continue
            m = re.match(r"^\s+0x[0-9a-fA-F]+\s+(\S+)\s*$", line)
            if m:
                if current:
                    origins.setdefault(m.group(1), current)
                continue
            pending = bool(re.match(r"^ \S+\s*$", line))
            if pending:
                current = None
    return origins


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog=__doc__.split("\n\n", 1)[1])
    p.add_argument("binary")
    p.add_argument("--machine", choices=sorted(MACHINES))
    p.add_argument("--format", choices=sorted(FORMATS))
    p.add_argument("--kind", choices=["dll", "exe"])
    p.add_argument("--subsystem", choices=sorted(SUBSYSTEMS))
    p.add_argument("--no-exports", action="store_true")
    imports = p.add_mutually_exclusive_group()
    imports.add_argument("--system-imports", action="store_true",
                         help="import only from DLLs that come with Windows")
    imports.add_argument("--allowed-imports", help="comma-separated DLL names")
    p.add_argument("--stdcall", action="append", default=[], metavar="NAME@BYTES")
    p.add_argument("--linked-from", action="append", default=[], metavar="NAME")
    p.add_argument("--objects", nargs="+", default=[])
    p.add_argument("--map")
    p.add_argument("--max-size", type=int)
    p.add_argument("--delay-imports", help="comma-separated DLL names")
    p.add_argument("--objdump", action="append")
    p.add_argument("--nm", action="append")
    a = p.parse_args()
    if a.stdcall and not (a.objects or a.map):
        p.error("--stdcall needs --objects or --map")
    if a.linked_from and not (a.objects and a.map):
        p.error("--linked-from needs --map and --objects")

    pe = Pe(a.binary, a.objdump or OBJDUMPS)
    failures = 0

    def check(ok, what, detail=""):
        nonlocal failures
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail and not ok else ""))

    name = os.path.basename(a.binary)
    if a.machine:
        check(pe.architecture == MACHINES[a.machine], f"{name}: machine {a.machine}",
              f"found {pe.architecture or 'none'}")
    if a.format:
        check(pe.magic == FORMATS[a.format], f"{name}: {a.format.upper()}",
              f"optional header magic {pe.magic:#x}" if pe.magic else "no optional header")
    if a.kind:
        is_dll = bool(pe.characteristics & IMAGE_FILE_DLL)
        check(is_dll == (a.kind == "dll"), f"{name}: {a.kind}",
              f"characteristics {pe.characteristics:#x}")
    if a.subsystem:
        check(pe.subsystem == SUBSYSTEMS[a.subsystem], f"{name}: subsystem {a.subsystem}",
              f"found {pe.subsystem}")
    if a.no_exports:
        check(not pe.exports, f"{name}: no exports", ", ".join(pe.exports[:10]))
    if a.system_imports or a.allowed_imports:
        allowed = SYSTEM_DLLS if a.system_imports else {
            d.strip().lower() for d in a.allowed_imports.split(",") if d.strip()}
        others = [d for d in pe.imports if d not in allowed]
        check(pe.imports and not others,
              f"{name}: imports only from {'system DLLs' if a.system_imports else 'allowed DLLs'}"
              f" ({', '.join(pe.imports)})",
              f"also {', '.join(others)}" if others else "no import table found")
    if a.stdcall:
        symbols = defined_symbols(a.objects, a.nm or NMS) if a.objects else set()
        if a.map:
            symbols |= map_symbols(a.map)
        for want in a.stdcall:
            if not re.fullmatch(r"_?\w+@\d+", want):
                p.error(f"--stdcall {want}: expected NAME@BYTES")
            found = want in symbols or (a.map and want.lstrip("_") in symbols)
            near = sorted(s for s in symbols if want.lstrip("_").split("@")[0] in s)
            check(found, f"stdcall {want}", f"found {', '.join(near) or 'nothing of that name'}")
    if a.linked_from:
        origins = map_origins(a.map)
        ours = [os.path.normpath(o) for o in a.objects]
        for want in a.linked_from:
            origin = origins.get(want.lstrip("_")) or origins.get(want)
            from_ours = bool(origin) and any(
                o.endswith(os.sep + os.path.normpath(origin)) or o == os.path.normpath(origin)
                for o in ours)
            check(from_ours, f"{want} linked from our own objects",
                  f"taken from {origin}" if origin else "not in the link map")
    if a.max_size is not None:
        size = os.path.getsize(a.binary)
        check(size <= a.max_size, f"{name}: {size} bytes, at most {a.max_size}")
    if a.delay_imports:
        image = Image(a.binary)
        descriptors = image.delay_descriptors()
        for dll in (d.strip().lower() for d in a.delay_imports.split(",") if d.strip()):
            if dll not in descriptors:
                check(False, f"{name}: delay-loads {dll}",
                      f"no delay-import descriptor (found: {', '.join(descriptors) or 'none'})")
                continue
            entries = image.delay_entries(descriptors[dll])
            bad = [f"{routine} ({problem})" for routine, problem in entries if problem]
            check(entries and not bad,
                  f"{name}: delay-loads {dll}, {len(entries)} routines, each through its stub",
                  f"{len(bad)} would jump astray at their first call: {', '.join(bad[:8])}"
                  if bad else "no routines")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
