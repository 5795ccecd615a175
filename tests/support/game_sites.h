// The game build's addresses as the tests know them: typed here once, apart
// from the product's common/game_build.h, so that a wrong address there
// cannot agree with itself in a test.
#pragma once

#include <cstdint>

namespace game_sites {

constexpr uint32_t kGameBase = 0x400000;
constexpr uint32_t kHeightSite = 0x45749A, kWidthSite = 0x45749F, kWidthSite2 = 0x457567,
                   kHeightSite2 = 0x45757D, kScreenToClientSite = 0x4B9224,
                   kWindowProcSite = 0x45733E;
// The game's own window procedure, which site 6 holds before the patch.
constexpr uint32_t kHostWindowProc = 0x454340;
// The six, in the order the library writes them.
constexpr uint32_t kSites[6] = {kHeightSite,  kWidthSite,          kWidthSite2,
                                kHeightSite2, kScreenToClientSite, kWindowProcSite};

}  // namespace game_sites
