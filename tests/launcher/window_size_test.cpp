#include "window_size.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::vector<std::string> Labels(const SizeOptions& offer) {
  std::vector<std::string> labels;
  for (const SizeOption& option : offer.options) labels.push_back(option.Label());
  return labels;
}

TEST(WindowSizes, OfferTheStepsThatFitTheScreenAndMarkTheLargest) {
  struct Case {
    const char* screen;
    WindowSize work, current;
    std::vector<std::string> labels;
    int selected;
  };
  const Case cases[] = {
      {"1080p with a taskbar",
       {1920, 1040},
       {1024, 768},
       {"640 x 480", "800 x 600", "1024 x 768", "1280 x 960  (largest that fits)"},
       2},
      {"1080p, taskbar hidden",
       {1920, 1080},
       {1024, 768},
       {"640 x 480", "800 x 600", "1024 x 768", "1280 x 960", "1440 x 1080  (largest that fits)"},
       2},
      {"1440p",
       {2560, 1400},
       {1280, 960},
       {"640 x 480", "800 x 600", "1024 x 768", "1280 x 960", "1440 x 1080",
        "1600 x 1200  (largest that fits)"},
       3},
      {"4K at 100%",
       {3840, 2110},
       {1024, 768},
       {"640 x 480", "800 x 600", "1024 x 768", "1280 x 960", "1440 x 1080", "1600 x 1200",
        "1920 x 1440  (largest that fits)"},
       2},
      {"4K, taskbar hidden",
       {3840, 2160},
       {2880, 2160},
       {"640 x 480", "800 x 600", "1024 x 768", "1280 x 960", "1440 x 1080", "1600 x 1200",
        "1920 x 1440", "2880 x 2160  (largest that fits)"},
       7},
      // A size set by hand that is none of the steps, or too large for this
      // screen, is offered where it sorts and chosen.
      {"a size of one's own",
       {1920, 1040},
       {1152, 864},
       {"640 x 480", "800 x 600", "1024 x 768", "1152 x 864  (set now)",
        "1280 x 960  (largest that fits)"},
       3},
      {"set larger than the screen",
       {1366, 728},
       {1600, 1200},
       {"640 x 480", "800 x 600  (largest that fits)", "1600 x 1200  (set now)"},
       2},
      // Even a screen smaller than the game gets the game's own size.
      {"a screen smaller than the game",
       {600, 400},
       {1024, 768},
       {"640 x 480", "1024 x 768  (set now)"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const SizeOptions offer = OfferSizes(c.work, c.current);
    EXPECT_EQ(Labels(offer), c.labels);
    EXPECT_EQ(offer.selected, c.selected);
    EXPECT_EQ(offer.options[static_cast<size_t>(offer.selected)].size, c.current);
  }
}

TEST(WindowSizes, WhatIsSetNowFollowsTheLibrarysDefaults) {
  window_settings::Size none;
  EXPECT_TRUE(none.Unset());
  EXPECT_EQ((WindowSize{none.Width(), none.Height()}), (WindowSize{1024, 768}));
  window_settings::Size width_only{{true, 1280}, {}};
  EXPECT_FALSE(width_only.Unset());
  EXPECT_EQ((WindowSize{width_only.Width(), width_only.Height()}), (WindowSize{1280, 768}));
}

// QV4_ASK_SIZE=1 asks, as Steam's launch options set it; so does any other
// value but "0" (yes, true). Unset or empty does not.
TEST(WindowSizes, TheEnvironmentAsksForTheSizeWindowWithAnyValueBut0) {
  EXPECT_STREQ(kAskSizeVariable, L"QV4_ASK_SIZE");
  for (const wchar_t* value : {L"1", L"yes", L"true", L"00"}) EXPECT_TRUE(AsksForTheSize(value));
  for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L"", L"0"})
    EXPECT_FALSE(AsksForTheSize(value));
}

TEST(WindowSizes, WritesOnlyTheKeysThatChange) {
  struct Case {
    const char* name;
    window_settings::Size now;
    WindowSize chosen;
    bool width, height;
  };
  const Case cases[] = {
      // The first start writes both, the default included: next time the
      // window does not ask again.
      {"first start, default kept", {}, {1024, 768}, true, true},
      {"first start", {}, {1280, 960}, true, true},
      {"same size", {{true, 1280}, {true, 960}}, {1280, 960}, false, false},
      {"another size", {{true, 1280}, {true, 960}}, {1600, 1200}, true, true},
      {"only the height differs", {{true, 1280}, {true, 960}}, {1280, 1024}, false, true},
      {"width set, height by default", {{true, 1024}, {}}, {1024, 768}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SizeWrite write = WhatToWrite(c.now, c.chosen);
    EXPECT_EQ(write.width, c.width);
    EXPECT_EQ(write.height, c.height);
  }
}

// What is set is what the library would read: a value that is not a
// number counts as not set, as does a key of another section.
TEST(WindowSizes, ReadsWhatTheLibraryReads) {
  const auto path = std::filesystem::temp_directory_path() / "qv4_window_size_test.ini";
  struct Case {
    const char* text;
    window_settings::Size expect;
  };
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
    std::ofstream(path, std::ios::binary) << c.text;
    const window_settings::Size read = window_settings::Read(path.string().c_str());
    EXPECT_EQ(read.width.set, c.expect.width.set);
    EXPECT_EQ(read.height.set, c.expect.height.set);
    EXPECT_EQ(read.width.value, c.expect.width.value);
    EXPECT_EQ(read.height.value, c.expect.height.value);
  }
  std::filesystem::remove(path);
  EXPECT_TRUE(window_settings::Read(path.string().c_str()).Unset());
}

}  // namespace
