/*
 * Checks the arithmetic that decides where the game's window or its full-screen picture goes on a
 * monitor. Tables of rectangles go through FullScreenPicture, Arrange, Contains and WindowPlace,
 * and ModeOf turns settings keys into the Mode that Arrange takes. Everything is plain values: no
 * window or monitor is opened, and the cases share only the constant monitors below. Arrange ties
 * the pieces together, taking the picture's size when full screen is asked for and otherwise
 * keeping or centring the window.
 */
#include "placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace placement {
// Has to live in the namespace of Rect: googletest finds a printer by argument-dependent lookup,
// and the traces below stream rectangles directly.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
}  // namespace placement
namespace window_settings {
// Stands in window_settings because placement::Size names that namespace's type, so lookup for
// either name ends up here.
std::ostream& operator<<(std::ostream& out, const Size& s) {
  return out << s.width << "x" << s.height;
}
}  // namespace window_settings

namespace {

using placement::Arrange;
using placement::Arrangement;
using placement::Mode;
using placement::Rect;
using placement::Size;

// The monitors players have, and ones beside the primary.
constexpr Rect kFullHd = {0, 0, 1920, 1080};
constexpr Rect kQhd = {0, 0, 2560, 1440};
constexpr Rect kUhd = {0, 0, 3840, 2160};
// 800 is no multiple of 3, so a 4:3 picture cannot fill this height exactly; that makes it the
// case for rounding.
constexpr Rect kDeck = {0, 0, 1280, 800};
// Coordinates are relative to the primary's top-left corner, so monitors beside it have negative
// edges. Code that took the origin as 0,0 would pass on the monitors above and fail here.
constexpr Rect kLeftOfPrimary = {-2560, 0, 0, 1440};
constexpr Rect kAbovePrimary = {-320, -1080, 1600, 0};

// A size that fits is kept whatever its shape. A larger one becomes the greatest whole number of 4
// by 3 steps: on 1280x800 that is min(1280/4, 800/3) = 266 steps, hence 1064x798. The result 0x0
// means no picture is possible, as on a 3x2 monitor, where not even one step fits.
TEST(FullScreenPicture, KeepsAFittingSizeAndShrinksALargerOneTo4By3) {
  const struct {
    Size configured;
    Rect monitor;
    Size expect;
  } cases[] = {
      {{1024, 768}, kFullHd, {1024, 768}},    // fits: as configured
      {{1920, 1080}, kFullHd, {1920, 1080}},  // fits exactly, the player's shape
      {{1920, 1440}, kFullHd, {1440, 1080}},  // too high
      {{2560, 1920}, kQhd, {1920, 1440}},     // 4x on a QHD monitor
      {{2880, 2160}, kUhd, {2880, 2160}},     // fits
      {{3200, 2400}, kUhd, {2880, 2160}},     // too large both ways
      {{1280, 960}, kDeck, {1064, 798}},      // the Deck: 4:3 in whole steps
      {{1600, 600}, kDeck, {1064, 798}},      // too wide only
      {{2560, 1920}, kLeftOfPrimary, {1920, 1440}},
      {{1920, 1440}, kAbovePrimary, {1440, 1080}},
      {{0, 768}, kFullHd, {0, 0}},  // a bad size: no full screen
      {{1024, -768}, kFullHd, {0, 0}},
      {{1024, 768}, {0, 0, 0, 0}, {0, 0}},  // a monitor without area
      {{1024, 768}, {0, 0, 3, 2}, {0, 0}},  // fits nothing 4:3 either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configured << " on " << c.monitor);
    EXPECT_EQ(placement::FullScreenPicture(c.configured, c.monitor), c.expect);
  }
  // Whatever shrinks is exactly 4:3.
  for (Rect monitor : {kFullHd, kQhd, kUhd, kDeck, Rect{0, 0, 1366, 768}, Rect{0, 0, 1280, 1024}}) {
    // Larger than each of these monitors both ways, so the shrinking path is taken every time.
    Size s = placement::FullScreenPicture({100000, 100000}, monitor);
    EXPECT_EQ(s.width * 3, s.height * 4) << monitor;
    EXPECT_TRUE(s.width <= monitor.Width() && s.height <= monitor.Height()) << monitor;
    // One more step must overflow at least one side, which proves the picture is the largest
    // possible. On 1366x768 it is 1024x768: four more columns would fit, three more rows would
    // not.
    EXPECT_TRUE(s.width + 4 > monitor.Width() || s.height + 3 > monitor.Height()) << monitor;
  }
}

TEST(Arrange, FullScreenCentresThePictureOnItsMonitor) {
  const struct {
    Size configured;
    Rect monitor;
    Rect expect;
  } cases[] = {
      {{1024, 768}, kFullHd, {448, 156, 1472, 924}},
      {{1920, 1440}, kFullHd, {240, 0, 1680, 1080}},
      {{1280, 960}, kQhd, {640, 240, 1920, 1200}},
      {{2560, 1920}, kUhd, {640, 120, 3200, 2040}},
      {{1280, 960}, kDeck, {108, 1, 1172, 799}},
      {{1280, 960}, kLeftOfPrimary, {-1920, 240, -640, 1200}},
      {{1920, 1440}, kAbovePrimary, {-80, -1080, 1360, 0}},
  };
  Mode mode;
  mode.fullscreen = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configured << " on " << c.monitor);
    // Wherever the game puts it on that monitor, and whatever the work area.
    Rect window = {c.monitor.left + 10, c.monitor.top + 20,
                   c.monitor.left + 10 + c.configured.width,
                   c.monitor.top + 20 + c.configured.height};
    // Shorter than the monitor by 48, so centring on the wrong area shows: 1024x768 on Full HD
    // belongs at top (1080 - 768) / 2 = 156, while this area would give 132.
    Rect work = {c.monitor.left, c.monitor.top, c.monitor.right, c.monitor.bottom - 48};
    Arrangement a = Arrange(mode, window, c.monitor, work, c.configured);
    EXPECT_TRUE(a.fullscreen);
    EXPECT_EQ(a.rect, c.expect);
    EXPECT_EQ(a.monitor, c.monitor);
  }
  // A size that is none leaves a window, placed as without the key.
  Arrangement a = Arrange(mode, {-100, 0, 540, 480}, kFullHd, kFullHd, {0, 0});
  EXPECT_FALSE(a.fullscreen);
  // The 640x480 window starts at -100, off the area, so it is centred: left (1920 - 640) / 2 =
  // 640, top (1080 - 480) / 2 = 300.
  EXPECT_EQ(a.rect, (Rect{640, 300, 1280, 780}));
}

// Full screen the platform cannot make (no backdrop): the window goes
// where it would without the key.
TEST(Arrange, WithoutFullScreenAfterAllTheWindowIsPlacedAsWithoutTheKey) {
  const Rect work = {0, 0, 1920, 1040};
  const struct {
    const char* what;
    Rect window;
    bool centre;
    Rect expect;
  } cases[] = {
      {"wholly on the work area: stays", {100, 50, 1124, 818}, false, {100, 50, 1124, 818}},
      {"under the taskbar: centred", {600, 400, 1624, 1168}, false, {448, 136, 1472, 904}},
      {"centre=1: centred", {100, 50, 1124, 818}, true, {448, 136, 1472, 904}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mode mode;
    mode.fullscreen = true;
    mode.centre = c.centre;
    // WithoutFullScreen gets no arguments, so Arrange must already have worked out the windowed
    // place from this window, work area and centre flag, and carry it in its result.
    const Arrangement full = Arrange(mode, c.window, kFullHd, work, {1024, 768});
    EXPECT_TRUE(full.fullscreen);
    EXPECT_EQ(full.rect, (Rect{448, 156, 1472, 924}));
    const Arrangement a = full.WithoutFullScreen();
    EXPECT_FALSE(a.fullscreen);
    EXPECT_EQ(a.rect, c.expect);
  }
}

TEST(Arrange, AWindowPartlyOffItsWorkAreaIsCentredOnIt) {
  // Work areas: a taskbar at the bottom, at the top, at the left, none.
  const Rect fullhd_work = {0, 0, 1920, 1040};
  // On this area centring alone would put a window 796 high at top (752 - 796) / 2 = -22. The top
  // is held at 0 instead, while the left is still centred at (1280 - 1030) / 2 = 125.
  const Rect deck_work = {0, 0, 1280, 752};
  // The middle lies at -1280, 740, so a 1024x768 window goes to -1280 - 512 = -1792 and 740 - 384
  // = 356.
  const Rect left_work = {-2560, 40, 0, 1440};
  const Rect above_work = {-320, -1080, 1600, -40};
  const struct {
    const char* what;
    Rect window, work;
    bool centre;
    Rect expect;
  } cases[] = {
      {"wholly on the work area: stays",
       {100, 50, 1124, 818},
       fullhd_work,
       false,
       {100, 50, 1124, 818}},
      {"touching every edge: stays", {0, 0, 1920, 1040}, fullhd_work, false, {0, 0, 1920, 1040}},
      {"under the taskbar", {600, 400, 1624, 1168}, fullhd_work, false, {448, 136, 1472, 904}},
      {"past the right edge", {1500, 0, 2524, 768}, fullhd_work, false, {448, 136, 1472, 904}},
      {"left of the monitor", {-10, 10, 1014, 778}, fullhd_work, false, {448, 136, 1472, 904}},
      {"wholly off every monitor",
       {-32000, -32000, -30976, -31232},
       fullhd_work,
       false,
       {448, 136, 1472, 904}},
      {"centre=1 centres a fitting one",
       {100, 50, 1124, 818},
       fullhd_work,
       true,
       {448, 136, 1472, 904}},
      {"the Deck: larger than the work area keeps its top-left on it",
       {0, 0, 1286, 989},
       deck_work,
       false,
       {0, 0, 1286, 989}},
      {"the Deck: 1024 x 768 with frame, too high",
       {100, 10, 1130, 806},
       deck_work,
       false,
       {125, 0, 1155, 796}},
      {"a monitor left of the primary",
       {-2600, 100, -1576, 868},
       left_work,
       false,
       {-1792, 356, -768, 1124}},
      {"a monitor above the primary, fitting",
       {-300, -1000, 724, -232},
       above_work,
       false,
       {-300, -1000, 724, -232}},
      {"a monitor above the primary, centre=1",
       {-300, -1000, 724, -232},
       above_work,
       true,
       {128, -944, 1152, -176}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mode mode;
    mode.centre = c.centre;
    // Reaches 40 above and 48 below the work area. The two middles differ by 4 pixels, enough to
    // fail a centred case measured from the monitor.
    const Rect monitor = {c.work.left, c.work.top - 40, c.work.right, c.work.bottom + 48};
    Arrangement a = Arrange(mode, c.window, monitor, c.work, {1024, 768});
    EXPECT_FALSE(a.fullscreen);
    EXPECT_EQ(a.rect, c.expect);
    // A window is only moved, never resized: the framed 1030x796 one keeps its size although the
    // configured size passed is 1024x768.
    EXPECT_EQ(a.rect.Width(), c.window.Width());
    EXPECT_EQ(a.rect.Height(), c.window.Height());
  }
}

// Each edge of the work area alone: a window touching it lies on the area
// and stays where the game put it; one pixel past it, it does not.
TEST(Contains, EachEdgeTouchedAndCrossedAlone) {
  const Rect work = {0, 0, 1920, 1040};
  const struct {
    const char* what;
    Rect window;
    bool inside;
  } cases[] = {
      {"touching the left", {0, 400, 200, 500}, true},
      {"touching the top", {800, 0, 1000, 100}, true},
      {"touching the right", {1720, 400, 1920, 500}, true},
      {"touching the bottom", {800, 940, 1000, 1040}, true},
      {"past the left", {-1, 400, 199, 500}, false},
      {"past the top", {800, -1, 1000, 99}, false},
      {"past the right", {1721, 400, 1921, 500}, false},
      {"past the bottom", {800, 941, 1000, 1041}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Edges compare inclusively: a right edge of 1920 is inside and 1921 is not. Each failing case
    // crosses one edge only, so a missing comparison cannot hide behind another.
    EXPECT_EQ(placement::Contains(work, c.window), c.inside);
    if (c.inside) {
      EXPECT_EQ(placement::WindowPlace(c.window, work, false), c.window);
    }
  }
}

// A key is a present flag and a number, and {} is an absent key. An absent lockmouse follows
// whether full screen is on, not whether its key is there, so fullscreen=0 gives no lock; a
// present lockmouse wins either way. The centre flag is kept in full screen too, where the
// windowed fallback needs it.
TEST(ModeOf, TheKeysAndTheirDefaults) {
  const struct {
    const char* what;
    window_settings::Key fullscreen, centre, lockmouse;
    bool expect_fullscreen, expect_centre, expect_lock;
  } cases[] = {
      {"no keys: a window, no lock", {}, {}, {}, false, false, false},
      {"full screen locks by default", {true, 1}, {}, {}, true, false, true},
      {"lockmouse=0 in full screen", {true, 1}, {}, {true, 0}, true, false, false},
      {"lockmouse=1 in a window", {}, {}, {true, 1}, false, false, true},
      {"any number but 0 is on", {true, -3}, {true, 7}, {}, true, true, true},
      {"fullscreen=0", {true, 0}, {true, 0}, {}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window_settings::Settings s;
    s.fullscreen = c.fullscreen;
    s.centre = c.centre;
    s.lockmouse = c.lockmouse;
    Mode m = placement::ModeOf(s);
    EXPECT_EQ(m.fullscreen, c.expect_fullscreen);
    EXPECT_EQ(m.centre, c.expect_centre);
    EXPECT_EQ(m.lockmouse, c.expect_lock);
  }
}

}  // namespace
