// The one build of the game the kit fits: where its image lies, the six
// sites the patch library writes, and what the build keeps at the last of
// them. The library checks the running game against it before it writes,
// the launcher checks the game's file before it starts anything.
//
// A site is one 4-byte value in the game's code or import table that the
// patch writes; the player's texts and the README call it a row, after the
// patch table.
#pragma once

#include <cstdint>

namespace game_build {

constexpr uint32_t kImageBase = 0x400000;
// The game's own window procedure; site 6 holds its address in this build.
constexpr uint32_t kHostWindowProc = 0x454340;

// What each site's 4 bytes are taken from.
enum class PatchValue : uint8_t { Height, Width, ScaledScreenToClient, ScaledWindowProc };

struct PatchSite {
  uint32_t address;
  uint32_t count;
  PatchValue value;
};

// In the order they are written.
constexpr PatchSite kPatchTable[] = {
    {0x45749A, 4, PatchValue::Height},                // window height
    {0x45749F, 4, PatchValue::Width},                 // window width
    {0x457567, 4, PatchValue::Width},                 // window width, again
    {0x45757D, 4, PatchValue::Height},                // window height, again
    {0x4B9224, 4, PatchValue::ScaledScreenToClient},  // ScreenToClient's import entry
    {0x45733E, 4, PatchValue::ScaledWindowProc},      // the window class's procedure
};

// The address of the one site that takes `value`; 0 unless exactly one does.
constexpr uint32_t SiteOf(PatchValue value) {
  uint32_t address = 0, sites = 0;
  for (const PatchSite& site : kPatchTable)
    if (site.value == value) address = site.address, ++sites;
  return sites == 1 ? address : 0;
}
constexpr uint32_t kWindowProcSite = SiteOf(PatchValue::ScaledWindowProc);
constexpr uint32_t kScreenToClientSite = SiteOf(PatchValue::ScaledScreenToClient);
static_assert(kWindowProcSite && kScreenToClientSite, "each routine's site stands once");
// The game's window reaches the library once site 6 is written: the sites
// before it must be in place by then.
static_assert(kPatchTable[sizeof kPatchTable / sizeof kPatchTable[0] - 1].address ==
              kWindowProcSite);

}  // namespace game_build
