// The headers of a Windows program or DLL file (PE), read through a ReadAt:
// what the game check, the launcher's check of the library and its search
// for a missing DLL need.
#pragma once

#include <cstdint>
#include <functional>

namespace pe {

// Reads `size` bytes at `offset` of the file; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* into, uint32_t size)>;

// The loader takes no more.
constexpr uint16_t kMaxSections = 96;

// File header characteristics.
constexpr uint16_t kExecutableImage = 0x0002, kDll = 0x2000;
// The machines a file header names (IMAGE_FILE_MACHINE_*).
constexpr uint16_t kMachineI386 = 0x014C, kMachineAmd64 = 0x8664, kMachineArm = 0x01C4,
                   kMachineArm64 = 0xAA64;

struct Section {
  uint32_t address;  // in the image
  uint32_t extent;   // in the image: its virtual size, else its file size
  uint32_t raw_size, raw_offset;
};

struct Headers {
  uint16_t machine = 0, characteristics = 0, magic = 0;
  uint64_t image_base = 0;
  uint32_t import_directory = 0;  // its address in the image; 0 without one
  uint16_t section_count = 0;     // as the file header gives it
  // Whether the section table was read: not when it is cut short or longer
  // than kMaxSections.
  bool sections_read = false;
  // The file ends within its headers or its section table ("MZ" and less
  // than they need): a file cut short, not one of another kind.
  bool cut_short = false;
  Section sections[kMaxSections] = {};

  // The section whose image holds `size` bytes at `address` (in the
  // image); null when none does.
  const Section* Holding(uint32_t address, uint32_t size) const;
  // The file offset of `address`, where a section's file data holds it; 0
  // where none does (past a section's file data the loader gives zeros, not
  // the file's next bytes).
  uint64_t FileOffset(uint32_t address) const;
  // Whether every section's file data is in the file: false for a file cut
  // short after its headers.
  bool DataWhole(const ReadAt& read) const;
};

// False when the file is no PE image: no "MZ" header, no PE signature, or
// an optional header of neither the 32- nor the 64-bit kind; cut_short
// tells a file that ends too soon from one of another kind.
bool ReadHeaders(const ReadAt& read, Headers* headers);

}  // namespace pe
