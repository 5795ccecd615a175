/*
 * Runs tables of cases through the size window's logic without opening a window. A screen and the
 * mode set now go into OfferSizes, whose rows and selected index are compared with the expected
 * ones. The text of a qv4.ini goes through window_settings::Read into SizeKeys, and WhatToWrite
 * compares those with a choice and answers with one flag per key. The tests share no state: the
 * two that need a file make it in a temporary folder of their own and rewrite it for each case.
 */
#include "window_size.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace {

// Turns the offer into plain strings, so that one EXPECT_EQ checks the number, the order and the
// wording of the rows and prints both lists when they differ.
std::vector<std::string> Labels(const SizeOptions& offer) {
  std::vector<std::string> labels;
  for (const SizeOption& option : offer.options) labels.push_back(option.Label());
  return labels;
}

// Full screen first, at the monitor's largest 4:3 size and, where that is
// another, its largest sharp one; then the windows that fit the work area.
// Whole multiples of the game's size are marked sharp, unless the screen
// is scaled.
TEST(WindowSizes, OfferFullScreenThenTheStepsThatFitTheScreenMarkingSharpAndLargest) {
  struct Case {
    const char* screen;
    // The monitor's size, then its work area, then true where the screen is scaled. Full screen is
    // measured against the first, windows against the second.
    Screen at;
    // The size, then true for full screen. It need not be a size the screen would offer by itself;
    // it then gets a row of its own.
    SizeMode current;
    std::vector<std::string> labels;
    // Counts from 0 over all rows, the full screen ones included: on 1920 x 1080 with a taskbar
    // two of those come first, so 1024 x 768 is row 4.
    int selected;
  };
  // On 1920 x 1080 with a work area of 1920 x 1040, full screen may use all 1080 lines and gets
  // 1440 x 1080. A window of that size is too high for 1040, so 1280 x 960 is the largest that
  // fits. With the taskbar hidden the work area has 1080 lines too, and the 1440 x 1080 window
  // joins the list.
  const Case cases[] = {
      {"1280 x 1024 with a taskbar: the largest full screen is the sharp one",
       {{1280, 1024}, {1280, 984}},
       {{1024, 768}},
       {"Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)", "800 x 600", "1024 x 768",
        "1280 x 960  (sharp, 2x)  (largest that fits)"},
       3},
      {"1280 x 1024, full screen set",
       {{1280, 1024}, {1280, 984}},
       {{1280, 960}, true},
       {"Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)", "800 x 600", "1024 x 768",
        "1280 x 960  (sharp, 2x)  (largest that fits)"},
       0},
      {"1920 x 1080 with a taskbar",
       {{1920, 1080}, {1920, 1040}},
       {{1024, 768}},
       {"Full screen, 1440 x 1080", "Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768", "1280 x 960  (sharp, 2x)  (largest that fits)"},
       4},
      {"1920 x 1080, taskbar hidden, the sharp full screen set",
       {{1920, 1080}, {1920, 1080}},
       {{1280, 960}, true},
       {"Full screen, 1440 x 1080", "Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768", "1280 x 960  (sharp, 2x)", "1440 x 1080  (largest that fits)"},
       1},
      {"1920 x 1080, a window as large as full screen is another choice",
       {{1920, 1080}, {1920, 1080}},
       {{1440, 1080}},
       {"Full screen, 1440 x 1080", "Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768", "1280 x 960  (sharp, 2x)", "1440 x 1080  (largest that fits)"},
       6},
      {"1440p",
       {{2560, 1440}, {2560, 1400}},
       {{1280, 960}},
       {"Full screen, sharp: 1920 x 1440, 3x", "640 x 480  (sharp, 1x)", "800 x 600", "1024 x 768",
        "1280 x 960  (sharp, 2x)", "1440 x 1080", "1600 x 1200  (largest that fits)"},
       4},
      {"4K at 100 %: 4x is the largest window",
       {{3840, 2160}, {3840, 2110}},
       {{1024, 768}},
       {"Full screen, 2880 x 2160", "Full screen, sharp: 2560 x 1920, 4x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768", "1280 x 960  (sharp, 2x)", "1440 x 1080", "1600 x 1200",
        "1920 x 1440  (sharp, 3x)", "2560 x 1920  (sharp, 4x)  (largest that fits)"},
       4},
      {"4K, taskbar hidden",
       {{3840, 2160}, {3840, 2160}},
       {{2880, 2160}},
       {"Full screen, 2880 x 2160", "Full screen, sharp: 2560 x 1920, 4x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768", "1280 x 960  (sharp, 2x)", "1440 x 1080", "1600 x 1200",
        "1920 x 1440  (sharp, 3x)", "2560 x 1920  (sharp, 4x)", "2880 x 2160  (largest that fits)"},
       10},
      {"the Deck's 1280 x 800",
       {{1280, 800}, {1280, 800}},
       {{1024, 768}},
       {"Full screen, 1064 x 798", "Full screen, sharp: 640 x 480, 1x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768  (largest that fits)"},
       4},
      // A size set by hand, or on another monitor, is offered where it
      // sorts among its kind, and chosen.
      {"a window of one's own",
       {{1920, 1080}, {1920, 1040}},
       {{1152, 864}},
       {"Full screen, 1440 x 1080", "Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)",
        "800 x 600", "1024 x 768", "1152 x 864  (set now)",
        "1280 x 960  (sharp, 2x)  (largest that fits)"},
       5},
      {"a window set larger than the screen",
       {{1366, 768}, {1366, 728}},
       {{1600, 1200}},
       {"Full screen, 1024 x 768", "Full screen, sharp: 640 x 480, 1x", "640 x 480  (sharp, 1x)",
        "800 x 600  (largest that fits)", "1600 x 1200  (set now)"},
       4},
      {"full screen set on a larger monitor",
       {{1920, 1080}, {1920, 1040}},
       {{1920, 1440}, true},
       {"Full screen, 1440 x 1080", "Full screen, sharp: 1280 x 960, 2x",
        "Full screen, sharp: 1920 x 1440, 3x  (set now)", "640 x 480  (sharp, 1x)", "800 x 600",
        "1024 x 768", "1280 x 960  (sharp, 2x)  (largest that fits)"},
       2},
      // Even a screen smaller than the game gets the game's own size.
      {"a screen smaller than the game",
       {{600, 400}, {600, 400}},
       {{1024, 768}},
       {"Full screen, 532 x 399", "640 x 480  (sharp, 1x)", "1024 x 768  (set now)"},
       2},
      // The game left unaware (dpiaware=0) on 1920 x 1080 at 150 %: the
      // monitor at 96 dpi, and nothing sharp, as Windows stretches it all.
      // Beside it the same sizes as the monitor's own pixels.
      {"1920 x 1080 at 150 %, scaled",
       {{1280, 720}, {1280, 693}, true},
       {{640, 480}},
       {"Full screen, 960 x 720", "640 x 480", "800 x 600  (largest that fits)"},
       1},
      {"1280 x 720, not scaled",
       {{1280, 720}, {1280, 693}},
       {{640, 480}},
       {"Full screen, 960 x 720", "Full screen, sharp: 640 x 480, 1x", "640 x 480  (sharp, 1x)",
        "800 x 600  (largest that fits)"},
       2},
      {"scaled, a sharp size set now and a full screen of its own",
       {{1280, 720}, {1280, 693}, true},
       {{1280, 960}, true},
       {"Full screen, 960 x 720", "Full screen, 1280 x 960  (set now)", "640 x 480",
        "800 x 600  (largest that fits)"},
       1},
      // A monitor the system did not describe offers no full screen.
      {"no monitor known",
       {{0, 0}, {0, 0}},
       {{1024, 768}},
       {"640 x 480  (sharp, 1x)", "1024 x 768  (set now)"},
       1},
  };
  for (const Case& c : cases) {
    // The checks below are the same lines for every case, so a failure is told apart only by this
    // name.
    SCOPED_TRACE(c.screen);
    const SizeOptions offer = OfferSizes(c.at, c.current);
    EXPECT_EQ(Labels(offer), c.labels);
    EXPECT_EQ(offer.selected, c.selected);
    // The index alone could be right while the row behind it carries another mode. Size is not
    // enough to tell rows apart: 1440 x 1080 is row 0 as full screen and row 6 as a window.
    EXPECT_EQ(offer.options[static_cast<size_t>(offer.selected)].mode, c.current);
  }
}

TEST(WindowSizes, SharpSizesAreWholeMultiplesOfTheGamesSize) {
  // Both sides must give the same whole factor. 1280 x 1440 is 2x across but 3x down, so it gets
  // 0, as does 641 x 480, which leaves a remainder. 0 means not sharp, and empty or negative sizes
  // get it too, although -640 x -480 divides evenly to the same number on both sides.
  const std::pair<WindowSize, int> cases[] = {
      {{640, 480}, 1},   {{1280, 960}, 2}, {{1920, 1440}, 3}, {{2560, 1920}, 4},
      {{5760, 4320}, 9}, {{1024, 768}, 0}, {{1280, 1440}, 0}, {{1280, 480}, 0},
      {{1440, 1080}, 0}, {{0, 0}, 0},      {{-640, -480}, 0}, {{641, 480}, 0},
  };
  for (const auto& [size, factor] : cases)
    EXPECT_EQ(SharpFactor(size), factor) << size.width << " x " << size.height;
  // The smaller of width / 4 and height / 3, rounded down, sets the size: 1920 / 4 = 480 and 1080
  // / 3 = 360 give 4 * 360 x 3 * 360. The parentheses around WindowSize{...} keep the macro from
  // taking its comma for the end of an argument.
  EXPECT_EQ(window_settings::LargestFourByThree({1920, 1080}), (WindowSize{1440, 1080}));
  // Here the width is the limit: 1280 / 4 = 320 is less than 1024 / 3 = 341.
  EXPECT_EQ(window_settings::LargestFourByThree({1280, 1024}), (WindowSize{1280, 960}));
  // 2 / 4 and 2 / 3 both round down to 0, so no 4:3 size is left and the answer is empty.
  EXPECT_EQ(window_settings::LargestFourByThree({2, 2}), (WindowSize{0, 0}));
  // 1920 holds 640 three times but 1080 holds 480 only twice, so the factor is 2.
  EXPECT_EQ(LargestSharp({1920, 1080}), (WindowSize{1280, 960}));
  // One pixel short of 2x on each side falls back to 1x.
  EXPECT_EQ(LargestSharp({1279, 959}), (WindowSize{640, 480}));
  // The height would do for 2x, but a width below 640 leaves no whole multiple at all.
  EXPECT_EQ(LargestSharp({639, 1080}), (WindowSize{0, 0}));
}

TEST(WindowSizes, WhatIsSetNowFollowsTheLibrarysDefaults) {
  window_settings::SizeKeys none;
  EXPECT_TRUE(none.Unset());
  EXPECT_EQ((WindowSize{none.Width(), none.Height()}), (WindowSize{1024, 768}));
  // Each key is a pair of set and value; the empty braces leave the height unset. One set key is
  // enough for Unset() to be false.
  window_settings::SizeKeys width_only{{true, 1280}, {}};
  EXPECT_FALSE(width_only.Unset());
  // Defaults apply key by key. The missing height is the fixed 768, not one worked out from the
  // width, so the result need not be 4:3.
  EXPECT_EQ((WindowSize{width_only.Width(), width_only.Height()}), (WindowSize{1280, 768}));
}

// QV4_ASK_SIZE=1 asks, as Steam's launch options set it; so does any other
// value but "0" (yes, true). Unset or empty does not.
TEST(WindowSizes, TheEnvironmentAsksForTheSizeWindowWithAnyValueBut0) {
  EXPECT_STREQ(kAskSizeVariable, L"QV4_ASK_SIZE");
  // "00" shows that the text is compared, not its value as a number.
  for (const wchar_t* value : {L"1", L"yes", L"true", L"00"}) EXPECT_TRUE(AsksForTheSize(value));
  // A null pointer stands for a variable that is not set. It needs the cast because all elements
  // of a braced list in a range-for must have one type.
  for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"", L"0"})
    EXPECT_FALSE(AsksForTheSize(value));
}

// Only a key whose meaning changes is written; "lockmouse" only where the
// box says other than the mode does without it.
TEST(WindowSizes, WritesOnlyTheKeysThatChange) {
  TempDir dir;
  const std::string path = dir.File("qv4.ini");
  struct Case {
    const char* name;
    const char* file;
    // The mode (size, then full screen), then whether the mouse is kept in the game, then whether
    // to ask on every start. Members left out are off.
    SizeChoice chosen;
    // Flags in the order width, height, fullscreen, lockmouse, asksize; {} means that nothing is
    // to be written.
    SizeWrite write;
  };
  // Width and height are written when they are not set, even if the default equals the choice:
  // with only width=1024 in the file, choosing 1024 x 768 still writes the height. The switches
  // are written only when their effect changes. Going from fullscreen=1 to a window with the mouse
  // kept needs lockmouse, as a window does not lock it by itself; with the mouse free it needs
  // none.
  const Case cases[] = {
      // The first start writes the size, the default included: next time
      // the window does not ask again.
      {"first start, default kept", "", {{{1024, 768}}}, {true, true}},
      {"first start", "", {{{1280, 960}}}, {true, true}},
      {"same size", "[settings]\nwidth=1280\nheight=960\n", {{{1280, 960}}}, {}},
      {"another size", "[settings]\nwidth=1280\nheight=960\n", {{{1600, 1200}}}, {true, true}},
      {"only the height differs",
       "[settings]\nwidth=1280\nheight=960\n",
       {{{1280, 1024}}},
       {false, true}},
      {"width set, height by default", "[settings]\nwidth=1024\n", {{{1024, 768}}}, {false, true}},
      // Full screen locks the mouse without a key: no key for it.
      {"full screen, the mouse as full screen has it",
       "[settings]\nwidth=1440\nheight=1080\n",
       {{{1440, 1080}, true}, true},
       {false, false, true}},
      {"full screen, the mouse free",
       "[settings]\nwidth=1440\nheight=1080\n",
       {{{1440, 1080}, true}, false},
       {false, false, true, true}},
      {"back to a window, the mouse kept",
       "[settings]\nwidth=1440\nheight=1080\nfullscreen=1\n",
       {{{1440, 1080}, false}, true},
       {false, false, true, true}},
      {"back to a window, the mouse free as a window has it",
       "[settings]\nwidth=1440\nheight=1080\nfullscreen=1\n",
       {{{1280, 960}, false}, false},
       {true, true, true}},
      {"a set lockmouse kept",
       "[settings]\nwidth=800\nheight=600\nlockmouse=1\n",
       {{{800, 600}, true}, true},
       {false, false, true}},
      {"a set lockmouse cleared",
       "[settings]\nwidth=800\nheight=600\nlockmouse=1\n",
       {{{800, 600}, true}, false},
       {false, false, true, true}},
      // "fullscreen=2" is on as the library reads it; "yes" is not a number.
      {"full screen by another number",
       "[settings]\nwidth=800\nheight=600\nfullscreen=2\n",
       {{{800, 600}, true}, true},
       {}},
      {"a value that is no number",
       "[settings]\nwidth=800\nheight=600\nfullscreen=yes\n",
       {{{800, 600}, false}},
       {}},
      {"ask on every start",
       "[settings]\nwidth=800\nheight=600\n",
       {{{800, 600}}, false, true},
       {false, false, false, false, true}},
      {"asked, kept",
       "[settings]\nwidth=800\nheight=600\nasksize=1\n",
       {{{800, 600}}, false, true},
       {}},
      {"asked, cleared",
       "[settings]\nwidth=800\nheight=600\nasksize=1\n",
       {{{800, 600}}, false, false},
       {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // Read opens the file. Opening it also empties it, so nothing of the case before remains.
    std::ofstream(path, std::ios::binary) << c.file;
    // Only the decision is tested: the answer is a set of flags, and the expected ones are for the
    // file as written above.
    const SizeWrite write = WhatToWrite(window_settings::Read(path.c_str()), c.chosen);
    // Compared one by one, so that a failure names the key.
    EXPECT_EQ(write.width, c.write.width);
    EXPECT_EQ(write.height, c.write.height);
    EXPECT_EQ(write.fullscreen, c.write.fullscreen);
    EXPECT_EQ(write.lockmouse, c.write.lockmouse);
    EXPECT_EQ(write.asksize, c.write.asksize);
  }
  std::filesystem::remove(path);
}

// What is set is what the library would read: a value that is not a
// number counts as not set, as does a key of another section.
TEST(WindowSizes, ReadsWhatTheLibraryReads) {
  TempDir dir;
  const std::string path = dir.File("qv4.ini");
  struct Case {
    const char* text;
    window_settings::SizeKeys expect;
  };
  // Names of sections and keys match in any case, and blanks around "=" do not count. Both ends of
  // the 32-bit range are read as they are, so Read does not judge whether a size makes sense;
  // "big" leaves its key unset without disturbing the height after it.
  const Case cases[] = {
      {"", {}},
      {"[Controls]\r\nKey65=66\r\n[display]\r\nwidth=800\r\n", {}},
      {"[settings]\r\nwidth=1280\r\nheight=960\r\n", {{true, 1280}, {true, 960}}},
      {"[Settings]\r\nWIDTH = 800\r\n", {{true, 800}, {}}},
      {"[settings]\r\nwidth=big\r\nheight=-2147483648\r\n", {{}, {true, INT32_MIN}}},
      {"[settings]\r\nwidth=2147483647\r\n", {{true, INT32_MAX}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Binary mode keeps the "\r\n" of the cases; in text mode Windows would turn it into "\r\r\n".
    std::ofstream(path, std::ios::binary) << c.text;
    const window_settings::SizeKeys read = window_settings::Read(path.c_str());
    EXPECT_EQ(read.width.set, c.expect.width.set);
    EXPECT_EQ(read.height.set, c.expect.height.set);
    // Checked for unset keys as well: their value must be that of a fresh key, with nothing left
    // over from text that was refused.
    EXPECT_EQ(read.width.value, c.expect.width.value);
    EXPECT_EQ(read.height.value, c.expect.height.value);
  }
  std::filesystem::remove(path);
  // With the file just removed, this covers a missing qv4.ini, which reads like an empty one: no
  // key set.
  EXPECT_TRUE(window_settings::Read(path.c_str()).Unset());
}

}  // namespace
