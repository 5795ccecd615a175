"""The one reader of PE files for the build's, the release's and the tests' scripts: the
headers, the sections, bytes by their address in the loaded image, and the
header checksum a security program compares with the bytes.

Imported by cmake/stamp_sites.py, tests/static/check_pe.py, scripts/dist and
tests/dist/kit_zip_test.sh. Run as a program, `pe_file.py checksum FILE...`
prints each file whose stored checksum does not fit its bytes and exits 1
when one does not.
"""

import struct
import sys


class PeFile:
    """A PE file's bytes, addressed as the loader lays them out."""

    def __init__(self, data):
        self.data = data
        u16, u32 = self._u16, self._u32
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise ValueError("not a PE file: no MZ header")
        pe = u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file: no PE signature")
        optional = pe + 24
        self.pe32plus = u16(optional) == 0x20B
        self.base = (struct.unpack_from("<Q", data, optional + 24)[0] if self.pe32plus
                     else u32(optional + 28))
        # Where the loader would find the header checksum (at the same place
        # in both optional headers).
        self.checksum_offset = optional + 64
        directories = optional + (112 if self.pe32plus else 96)
        self.delay_directory = u32(directories + 13 * 8)
        # (rva, virtual size, file offset, raw size, executable)
        self.sections = []
        table = optional + u16(pe + 20)
        for i in range(u16(pe + 6)):
            s = table + 40 * i
            self.sections.append((u32(s + 12), u32(s + 8), u32(s + 20), u32(s + 16),
                                  bool(u32(s + 36) & 0x20000000)))

    @classmethod
    def open(cls, path):
        with open(path, "rb") as f:
            return cls(bytearray(f.read()))

    def _u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def _u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def section(self, rva, size=1):
        """The section whose image holds rva .. rva + size, or None. A
        section's image is its virtual size (its file data where that is 0)."""
        for sec in self.sections:
            if sec[0] <= rva and rva + size <= sec[0] + (sec[1] or sec[3]):
                return sec
        return None

    def file_offset(self, rva, size):
        """Where rva .. rva + size lies in the file, or None where the section
        holds it only in its zero-filled tail (or nowhere)."""
        sec = self.section(rva, size)
        if not sec or rva - sec[0] + size > sec[3]:
            return None
        return sec[2] + rva - sec[0]

    def read(self, rva, size):
        sec = self.section(rva)
        if not sec:
            return None
        offset = rva - sec[0]
        if offset + size > sec[3]:
            return bytes(size) if offset >= sec[3] else None  # zero-filled tail
        return bytes(self.data[sec[2] + offset:sec[2] + offset + size])

    def u32(self, rva):
        raw = self.read(rva, 4)
        return struct.unpack("<I", raw)[0] if raw else None

    def pointer(self, rva):
        raw = self.read(rva, 8 if self.pe32plus else 4)
        return struct.unpack("<Q" if self.pe32plus else "<I", raw)[0] if raw else None

    def string(self, rva, limit=256):
        out = b""
        raw = self.read(rva, 1)
        while raw and raw != b"\0" and len(out) < limit:
            out += raw
            rva += 1
            raw = self.read(rva, 1)
        return out.decode("latin-1")

    def stored_checksum(self):
        return self._u32(self.checksum_offset)

    def computed_checksum(self):
        """The checksum of the bytes, the checksum field counted as zero."""
        data, at = self.data, self.checksum_offset
        total = 0
        for i in range(0, len(data) - 1, 2):
            if not at <= i < at + 4:
                total += struct.unpack_from("<H", data, i)[0]
                total = (total & 0xFFFF) + (total >> 16)
        if len(data) % 2:
            total += data[-1]
        total = (total & 0xFFFF) + (total >> 16)
        return ((total & 0xFFFF) + (total >> 16)) + len(data)


def main(argv):
    if len(argv) < 2 or argv[0] != "checksum":
        sys.exit("usage: pe_file.py checksum FILE...")
    bad = []
    for path in argv[1:]:
        pe = PeFile.open(path)
        stored, computed = pe.stored_checksum(), pe.computed_checksum()
        if stored != computed:
            bad.append(f"{path}: {stored:#x}, its bytes give {computed:#x}")
    if bad:
        print("\n".join(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
