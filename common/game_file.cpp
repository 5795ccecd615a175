#include "game_file.h"

#include <cstring>

namespace game_build {
namespace {

constexpr uint16_t kExecutableImage = 0x0002, kDll = 0x2000;
constexpr uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;
constexpr uint32_t kMaxHeaderOffset = 0x1000000;
constexpr uint16_t kMaxSections = 96;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

struct Section {
  uint32_t address, extent, raw_size, raw_offset;
};

}  // namespace

FileFacts CheckFile(const ReadAt& read) {
  FileFacts facts;
  facts.check = FileCheck::NotProgram;
  uint8_t dos[64];
  if (!read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return facts;
  const uint32_t pe = U32(dos + 0x3C);
  uint8_t head[24 + 32];  // signature, file header, the optional header's start
  if (pe > kMaxHeaderOffset || !read(pe, head, sizeof head)) return facts;
  if (std::memcmp(head, "PE\0\0", 4) != 0) return facts;
  const uint8_t* file = head + 4;
  const uint16_t characteristics = U16(file + 18);
  if (!(characteristics & kExecutableImage) || (characteristics & kDll)) return facts;
  const uint8_t* optional = head + 24;
  const uint16_t magic = U16(optional);
  if (magic != kPe32 && magic != kPe32Plus) return facts;

  facts.machine = U16(file);
  facts.image_base = magic == kPe32 ? U32(optional + 28)
                                    : (U32(optional + 24) | uint64_t{U32(optional + 28)} << 32);
  facts.check = FileCheck::OtherMachine;
  if (facts.machine != kMachine) return facts;
  facts.check = FileCheck::OtherImageBase;
  if (facts.image_base != kImageBase) return facts;

  facts.check = FileCheck::RowsOutside;
  const uint16_t count = U16(file + 2);
  if (count > kMaxSections) return facts;
  const uint64_t table = uint64_t{pe} + 24 + U16(file + 16);
  Section sections[kMaxSections];
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t entry[40];
    if (!read(table + 40ull * i, entry, sizeof entry)) {
      facts.check = FileCheck::NotProgram;  // cut short in its headers
      return facts;
    }
    const uint32_t virtual_size = U32(entry + 8), raw_size = U32(entry + 16);
    sections[i] = {U32(entry + 12), virtual_size ? virtual_size : raw_size, raw_size,
                   U32(entry + 20)};
  }
  auto holding = [&](uint32_t address, uint32_t size) -> const Section* {
    const uint64_t rva = address - kImageBase;
    for (uint16_t i = 0; i < count; ++i)
      if (rva >= sections[i].address &&
          rva + size <= uint64_t{sections[i].address} + sections[i].extent)
        return &sections[i];
    return nullptr;
  };
  for (const PatchSite& site : kPatchTable)
    if (!holding(site.address, site.count)) return facts;

  // Past a section's file data the loader gives zeros.
  const Section* section = holding(kWindowProcRow, 4);
  const uint32_t within = kWindowProcRow - kImageBase - section->address;
  uint8_t row[4] = {};
  if (uint64_t{within} + 4 <= section->raw_size &&
      !read(uint64_t{section->raw_offset} + within, row, 4))
    return facts;
  facts.window_proc_row = U32(row);
  facts.check =
      facts.window_proc_row == kHostWindowProc ? FileCheck::Build : FileCheck::OtherWindowProc;
  return facts;
}

}  // namespace game_build
