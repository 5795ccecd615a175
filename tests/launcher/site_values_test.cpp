// The launcher's read-back of the six sites: a library that writes five
// sites right and any one wrong is refused, and the refusal names what the
// wrong site holds.
#include "site_values.h"

#include <gtest/gtest.h>

#include "game_sites.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 960;
// Where the library lies in the game, and an address of its routines.
constexpr uint32_t kLibrary = 0x10000000, kLibraryEnd = 0x10020000;
constexpr uint32_t kInLibrary = 0x10001230, kOtherInLibrary = 0x10001560;

bool Inside(const void*, uint32_t address) { return address >= kLibrary && address < kLibraryEnd; }

// What the library writes, in the table's order.
void Patched(uint32_t (&values)[kSiteCount]) {
  for (size_t i = 0; i < kSiteCount; ++i) {
    switch (game_build::kPatchTable[i].value) {
      case game_build::PatchValue::Width:
        values[i] = kWidth;
        break;
      case game_build::PatchValue::Height:
        values[i] = kHeight;
        break;
      case game_build::PatchValue::ScaledScreenToClient:
        values[i] = kInLibrary;
        break;
      case game_build::PatchValue::ScaledWindowProc:
        values[i] = kOtherInLibrary;
        break;
    }
  }
}

TEST(SiteValues, AllSixRightIsThePatchTaken) {
  uint32_t values[kSiteCount];
  Patched(values);
  size_t wrong = 0;
  EXPECT_EQ(JudgeSites(values, kWidth, kHeight, Inside, nullptr, &wrong), L"");
  EXPECT_EQ(wrong, kSiteCount);
}

TEST(SiteValues, EachSiteWrongAloneIsRefusedAndNamed) {
  struct Case {
    size_t site;  // 0-based, the table's order
    uint32_t value;
    std::wstring says;
  };
  const std::wstring kMouse = L"the game's mouse handling does not lead into qv4_patch.dll";
  const Case cases[] = {
      // The game's own size left in place, the other side's size, nothing.
      {0, 480, L"the window size in the game is 480 where qv4.ini asks for 960"},
      {0, kWidth, L"the window size in the game is 1280 where qv4.ini asks for 960"},
      {1, 640, L"the window size in the game is 640 where qv4.ini asks for 1280"},
      {1, kHeight, L"the window size in the game is 960 where qv4.ini asks for 1280"},
      {2, 640, L"the window size in the game is 640 where qv4.ini asks for 1280"},
      {2, 0, L"the window size in the game is 0 where qv4.ini asks for 1280"},
      {3, 480, L"the window size in the game is 480 where qv4.ini asks for 960"},
      {3, 0xFFFFFFFF, L"the window size in the game is -1 where qv4.ini asks for 960"},
      // The import entry still leading to the system, or just past the library.
      {4, 0x454400, kMouse},
      {4, kLibraryEnd, kMouse},
      // The game's own window procedure, or nothing.
      {5, game_sites::kHostWindowProc, kMouse},
      {5, 0, kMouse},
  };
  bool tried[kSiteCount] = {};
  for (const Case& c : cases) {
    uint32_t values[kSiteCount];
    Patched(values);
    values[c.site] = c.value;
    tried[c.site] = true;
    size_t wrong = kSiteCount;
    EXPECT_EQ(JudgeSites(values, kWidth, kHeight, Inside, nullptr, &wrong), c.says)
        << "site " << c.site + 1 << " holding " << c.value;
    EXPECT_EQ(wrong, c.site) << "the site named, for site " << c.site + 1;
  }
  for (size_t i = 0; i < kSiteCount; ++i) EXPECT_TRUE(tried[i]) << "site " << i + 1;
}

TEST(SiteValues, TheFirstWrongSiteIsTheOneNamed) {
  uint32_t values[kSiteCount];
  Patched(values);
  values[2] = 640;
  values[5] = 0x454340;
  size_t wrong = kSiteCount;
  EXPECT_EQ(JudgeSites(values, kWidth, kHeight, Inside, nullptr, &wrong),
            L"the window size in the game is 640 where qv4.ini asks for 1280");
  EXPECT_EQ(wrong, 2u);
}

}  // namespace
