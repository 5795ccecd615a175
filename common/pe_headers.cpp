/*
 * Reads the fields of a PE file that the callers need, through a ReadAt and with each number put
 * together from single bytes. ReadHeaders goes from the DOS header to the PE header, the import
 * directory entry and the section table. The Headers methods then answer from that table, and
 * refuse while sections_read is false, so ReadHeaders must come first.
 */
#include "pe_headers.h"

#include <cstring>

namespace pe {
namespace {

constexpr uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;
constexpr uint32_t kMaxHeaderOffset = 0x1000000;
constexpr uint32_t kImportEntry = 1;  // in the data directories

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

}  // namespace

// The sums are 64-bit, so a range near the top of the address space cannot wrap. With a section at
// 0x1000 of extent 0x1004, 4 bytes at 0x2000 fit and 5 do not.
const Section* Headers::Holding(uint32_t address, uint32_t size) const {
  if (!sections_read) return nullptr;
  for (uint16_t i = 0; i < section_count; ++i)
    if (address >= sections[i].address &&
        uint64_t{address} + size <= uint64_t{sections[i].address} + sections[i].extent)
      return &sections[i];
  return nullptr;
}

uint64_t Headers::FileOffset(uint32_t address) const {
  if (!sections_read) return 0;
  // Measured against raw_size, not extent: with address 0x1000, raw_size 0x200 and raw_offset
  // 0x400, 0x1010 maps to 0x410.
  for (uint16_t i = 0; i < section_count; ++i)
    if (address >= sections[i].address && address - sections[i].address < sections[i].raw_size)
      return uint64_t{sections[i].raw_offset} + address - sections[i].address;
  return 0;
}

bool Headers::DataWhole(const ReadAt& read) const {
  if (!sections_read) return false;
  uint8_t last;
  // Reading just the last byte of a section's data shows that the file reaches that far. Sections
  // without file data are skipped.
  for (uint16_t i = 0; i < section_count; ++i)
    if (sections[i].raw_size &&
        !read(uint64_t{sections[i].raw_offset} + sections[i].raw_size - 1, &last, 1))
      return false;
  return true;
}

bool ReadHeaders(const ReadAt& read, Headers* headers) {
  *headers = Headers();
  uint8_t dos[64];
  if (!read(0, dos, 2) || dos[0] != 'M' || dos[1] != 'Z') return false;
  // From here on a read that fails means the file ended.
  headers->cut_short = true;
  if (!read(0, dos, sizeof dos)) return false;
  const uint32_t pe = U32(dos + 0x3C);
  uint8_t head[24 + 32];  // signature, file header, the optional header's start
  if (pe > kMaxHeaderOffset) {
    headers->cut_short = false;
    return false;
  }
  if (!read(pe, head, sizeof head)) return false;
  headers->cut_short = false;
  if (std::memcmp(head, "PE\0\0", 4) != 0) return false;
  const uint8_t* file = head + 4;
  const uint8_t* optional = head + 24;
  headers->magic = U16(optional);
  if (headers->magic != kPe32 && headers->magic != kPe32Plus) return false;
  const bool plus = headers->magic == kPe32Plus;
  headers->machine = U16(file);
  headers->characteristics = U16(file + 18);
  // The 64-bit kind has an 8-byte base at 24, the 32-bit kind a 4-byte one at 28; both end within
  // the 32 bytes read.
  headers->image_base =
      plus ? U32(optional + 24) | uint64_t{U32(optional + 28)} << 32 : U32(optional + 28);

  // The import directory, where the optional header has room for it.
  uint8_t count[4], entry[8];
  // The entry count lies in the 4 bytes before the directories. With pe at 128, a 32-bit file has
  // them at 248 and the import entry at 256.
  const uint64_t directories = uint64_t{pe} + 24 + (plus ? 112 : 96);
  if (read(directories - 4, count, sizeof count) && U32(count) > kImportEntry &&
      read(directories + 8 * kImportEntry, entry, sizeof entry))
    headers->import_directory = U32(entry);

  headers->section_count = U16(file + 2);
  if (headers->section_count > kMaxSections) return true;
  // The optional header's size comes from the file header, as it varies.
  const uint64_t table = uint64_t{pe} + 24 + U16(file + 16);
  for (uint16_t i = 0; i < headers->section_count; ++i) {
    uint8_t row[40];
    // Still true, since the header fields are valid; sections_read stays false, so the rows
    // already stored go unused.
    if (!read(table + 40ull * i, row, sizeof row)) {
      headers->cut_short = true;
      return true;
    }
    const uint32_t virtual_size = U32(row + 8), raw_size = U32(row + 16);
    headers->sections[i] = {U32(row + 12), virtual_size ? virtual_size : raw_size, raw_size,
                            U32(row + 20)};
  }
  headers->sections_read = true;
  return true;
}

}  // namespace pe
