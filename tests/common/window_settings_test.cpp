// The one read of the window size against the rules it replaces: the
// library's (a number or the default) and the launcher's (a key is set when
// it reads the same whatever the fallback).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings_number.h"
#include "test_files.h"
#include "window_settings.h"

namespace {

// The expected size is kept apart from the default: nullopt means Width() or Height() falls back
// to 1024 or 768, while 0 means the file really holds a zero.
struct SizeCase {
  const char* name;
  std::optional<std::string> file;       // nullopt: no file at all
  std::optional<int32_t> width, height;  // nullopt: not set
};

// GoogleTest finds this overload through the argument's type and prints the case name in its
// messages, instead of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class WindowSettingsRead : public testing::TestWithParam<SizeCase> {
 protected:
  // GoogleTest builds a new fixture object for each case, so no_file cannot find a qv4.ini that
  // another case wrote.
  TempDir dir_;
};

// Each file is checked twice: first against the values written in the table, then against
// ReadSettingsNumber on the same file, so a table entry that is wrong shows up as well as a reader
// that differs.
TEST_P(WindowSettingsRead, AgreesWithTheRulesItReplaces) {
  const SizeCase& c = GetParam();
  const std::string path = dir_.File("qv4.ini");
  // An empty string still creates a file of no bytes, which keeps empty_file distinct from
  // no_file.
  if (c.file) WriteBytes(path, *c.file);
  const window_settings::SizeKeys size = window_settings::Read(path.c_str());

  // The set flags need their own check, because a key that holds 1024 and a missing key give the
  // same Width().
  EXPECT_EQ(size.width.set, c.width.has_value());
  EXPECT_EQ(size.height.set, c.height.has_value());
  EXPECT_EQ(size.Width(), c.width.value_or(1024));
  EXPECT_EQ(size.Height(), c.height.value_or(768));

  const struct {
    const char* key;
    window_settings::Key got;
    int32_t fallback;
  } keys[] = {{"width", size.width, 1024}, {"height", size.height, 768}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(k.got.Or(k.fallback),
              ReadSettingsNumber(path.c_str(), "settings", k.key, k.fallback));
    // A missing or unreadable key returns its fallback, so the two reads differ; a key holding 800
    // gives 800 both times. One read would not settle it: in the extremes case width holds
    // INT32_MIN, the same as the low fallback, and only the second read shows that the number came
    // from the file.
    const int32_t low = ReadSettingsNumber(path.c_str(), "settings", k.key, INT32_MIN);
    const int32_t high = ReadSettingsNumber(path.c_str(), "settings", k.key, INT32_MAX);
    EXPECT_EQ(k.got.set, low == high);
    // Without the key, low is just the fallback and says nothing about value, so the two are
    // compared only when the key is set.
    if (k.got.set) {
      EXPECT_EQ(k.got.value, low);
    }
  }
}

const auto kNone = std::nullopt;

// The last argument turns the case names into parts of the test names, so they must be unique and
// hold only letters, digits and underscores. Numbers past the 32-bit range count as not set and
// are not clamped: 2147483648 is one above INT32_MAX. In quotes_and_hex, 0x258 is 2*256 + 5*16 + 8
// = 600. A second section of the same name is not searched, so its height=600 stays unseen.
INSTANTIATE_TEST_SUITE_P(
    Files, WindowSettingsRead,
    testing::Values(
        SizeCase{"no_file", kNone, kNone, kNone}, SizeCase{"empty_file", "", kNone, kNone},
        SizeCase{"no_section", "[Controls]\r\nKey65=66\r\nwidth=800\r\n", kNone, kNone},
        SizeCase{"both", "[settings]\r\nwidth=1280\r\nheight=960\r\n", 1280, 960},
        SizeCase{"width_only", "[settings]\r\nwidth=1280\r\n", 1280, kNone},
        SizeCase{"height_only", "[Controls]\r\nKey65=66\r\n[settings]\r\nheight=600\r\n", kNone,
                 600},
        SizeCase{"text_values", "[settings]\nwidth=wide\nheight=600px\n", kNone, kNone},
        SizeCase{"empty_values", "[settings]\nwidth=\nheight=\n", kNone, kNone},
        SizeCase{"signs", "[settings]\nwidth=+800\nheight=-600\n", 800, -600},
        SizeCase{"zero_is_a_size", "[settings]\nwidth=0\nheight=-0\n", 0, 0},
        SizeCase{"lone_sign", "[settings]\nwidth=-\nheight=+\n", kNone, kNone},
        SizeCase{"extremes", "[settings]\nwidth=-2147483648\nheight=2147483647\n", INT32_MIN,
                 INT32_MAX},
        SizeCase{"out_of_range", "[settings]\nwidth=2147483648\nheight=-2147483649\n", kNone,
                 kNone},
        SizeCase{"spaces_and_case", "  [ Settings ]  \n  WIDTH \t=  800  \nHeight= 600\n", 800,
                 600},
        SizeCase{"space_inside_value", "[settings]\nwidth=8 00\nheight=6\t00\n", kNone, kNone},
        SizeCase{"quotes_and_hex", "[settings]\nwidth=\"800\"\nheight=0x258\n", 800, 600},
        SizeCase{"first_key_and_section_win",
                 "[settings]\nwidth=800\nwidth=1600\n[SETTINGS]\nheight=600\n", 800, kNone},
        SizeCase{"utf8_bom", "\xEF\xBB\xBF[settings]\nwidth=800\n", 800, kNone},
        SizeCase{"utf16", U16(u"[settings]\r\nwidth=1280\r\nheight=960\r\n"), 1280, 960},
        SizeCase{"utf16_text_and_spaces", U16(u"[Settings]\r\n width = 1280 \r\nheight=h\r\n"),
                 1280, kNone},
        SizeCase{"utf16_odd_last_byte", U16(u"[settings]\r\nheight=-7") + "x", kNone, -7}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// The mode keys come with the size, by the same rule; the mouse lock follows
// full screen unless its key is there; DPI awareness is on unless its key
// is 0.
TEST(WindowSettingsModes, ReadWithTheSize) {
  TempDir dir;
  const std::string path = dir.File("qv4.ini");
  // With fullscreen=1 and no lockmouse key the lock is on, and lockmouse=0 turns it off again. Any
  // number but zero switches a mode on, as centre=2 and asksize=-1 do. Text such as yes or no is
  // not a number and leaves the default, so DpiAware=no still means on, while dpiaware=-0 reads as
  // zero and means off.
  const struct {
    const char* text;
    bool fullscreen, centre, lockmouse, asksize, dpiaware;
  } cases[] = {
      {"[settings]\nwidth=800\n", false, false, false, false, true},
      {"[settings]\nfullscreen=1\ndpiaware=0\n", true, false, true, false, false},
      {"[settings]\nfullscreen=1\nlockmouse=0\ndpiaware=1\n", true, false, false, false, true},
      {"[settings]\nlockmouse=1\ncentre=2\nasksize=-1\ndpiaware=-0\n", false, true, true, true,
       false},
      {"[Settings]\nFULLSCREEN = yes\nCentre=0\nlockmouse=\nAskSize=0x1\nDpiAware=no\n", false,
       false, false, true, true},
      {"[Controls]\nfullscreen=1\ndpiaware=0\n[settings]\ncentre=1\n", false, true, false, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // All cases share one path, so each write has to replace the whole text before it; a
    // fullscreen=1 left over would also change the expected mouse lock.
    WriteBytes(path, c.text);
    const window_settings::Settings size = window_settings::Read(path.c_str());
    EXPECT_EQ(size.Fullscreen(), c.fullscreen);
    EXPECT_EQ(size.Centre(), c.centre);
    EXPECT_EQ(size.LockMouse(), c.lockmouse);
    EXPECT_EQ(size.AskSize(), c.asksize);
    EXPECT_EQ(size.DpiAware(), c.dpiaware);
  }
}

}  // namespace
