/*
 * Tests a program file, read through the caller's callback, against the one build the patch fits:
 * headers, machine, image base, patch sites, then the window procedure's address. A verdict is set
 * before its test, so an early return reports the first mismatch.
 */
#include "game_file.h"

namespace game_build {

FileFacts CheckFile(const pe::ReadAt& read) {
  FileFacts facts;
  facts.check = FileCheck::NotProgram;
  pe::Headers headers;
  if (!pe::ReadHeaders(read, &headers) || !(headers.characteristics & pe::kExecutableImage) ||
      (headers.characteristics & pe::kDll))
    return facts;

  facts.machine = headers.machine;
  facts.image_base = headers.image_base;
  facts.check = FileCheck::OtherMachine;
  if (facts.machine != kMachine) return facts;
  facts.check = FileCheck::OtherImageBase;
  if (facts.image_base != kImageBase) return facts;

  // Also the verdict when the read of the procedure's bytes fails below.
  facts.check = FileCheck::SitesOutside;
  if (headers.section_count > pe::kMaxSections) return facts;
  if (!headers.sections_read) {
    facts.check = FileCheck::NotProgram;  // cut short in its headers
    return facts;
  }
  auto holding = [&](uint32_t address, uint32_t size) {
    return headers.Holding(address - static_cast<uint32_t>(kImageBase), size);
  };
  for (const PatchSite& site : kPatchTable)
    if (!holding(site.address, site.count)) return facts;

  // Past a section's file data the loader gives zeros.
  const pe::Section* section = holding(kWindowProcSite, 4);
  // The section is not null here: the loop already found one for this site with the same size, 4.
  const uint32_t within = kWindowProcSite - kImageBase - section->address;
  uint8_t bytes[4] = {};
  if (uint64_t{within} + 4 <= section->raw_size &&
      !read(uint64_t{section->raw_offset} + within, bytes, 4))
    return facts;
  // Assembled low byte first: 40 43 45 00 gives 0x454340, the expected procedure.
  facts.window_proc_value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                            uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  facts.check =
      facts.window_proc_value == kHostWindowProc ? FileCheck::Build : FileCheck::OtherWindowProc;
  return facts;
}

}  // namespace game_build
