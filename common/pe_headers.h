// The headers of a Windows program or DLL file (PE), read through a
// game_build::ReadAt: what the game check and the launcher's search for a
// missing DLL both need.
#pragma once

#include <cstdint>

#include "game_file.h"

namespace pe {

// The loader takes no more.
constexpr uint16_t kMaxSections = 96;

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
  Section sections[kMaxSections] = {};

  // The section whose image holds `size` bytes at `address` (in the
  // image); null when none does.
  const Section* Holding(uint32_t address, uint32_t size) const;
  // The file offset of `address`, where a section's file data holds it; 0
  // where none does.
  uint64_t FileOffset(uint32_t address) const;
};

// False when the file is no PE image: no "MZ" header, no PE signature, or
// an optional header of neither the 32- nor the 64-bit kind.
bool ReadHeaders(const game_build::ReadAt& read, Headers* headers);

}  // namespace pe
