// Wide text (as Windows keeps it) to UTF-8 and back: the file paths of the
// editor and the launcher, the launcher's line on standard error, its
// texts widened.
#include <gtest/gtest.h>

#include <string>

#include "file_io.h"
#include "paths.h"
#include "test_files.h"
#include "text_encoding.h"
#include "window_settings.h"

namespace {

TEST(TextEncoding, WideTextAndUtf8RoundTripLoneSurrogatesIncluded) {
  struct Case {
    const char* name;
    std::wstring wide;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII", L"C:\\Games\\QV4", "C:\\Games\\QV4"},
      {"outside any code page", L"QV4 \u2605 \u0418\u0433\u0440\u0430",
       "QV4 \xE2\x98\x85 \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"},
      // A name Windows allows, which UTF-16 cannot pair: kept as WTF-8.
      {"a lone surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", "\xED\xA0\x80x"},
      {"empty", L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_encoding::WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(text_encoding::Utf8ToWide(c.utf8), c.wide);
  }
  // Above 0xFFFF: a surrogate pair in Windows' wide text, one character
  // where wchar_t is wider.
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E
  const std::wstring wide = text_encoding::Utf8ToWide(clef);
  EXPECT_EQ(wide.size(), sizeof(wchar_t) == 2 ? 2u : 1u);
  EXPECT_EQ(text_encoding::WideToUtf8(wide), clef);
}

// The library's form, into a buffer, gives what the allocating one gives,
// the closing zero included, or refuses a buffer too small.
TEST(TextEncoding, TheBufferFormWidensAsTheAllocatingOne) {
  for (const std::string& utf8 :
       {std::string("C:\\Games\\QV4\\qv4.ini"), std::string("QV4 \xED\xA0\x80 Game"),
        std::string("caf\xE9"), std::string("\xF0\x9D\x84\x9E"), std::string()}) {
    SCOPED_TRACE(utf8);
    const std::wstring wide = text_encoding::Utf8ToWide(utf8);
    wchar_t buffer[32];
    ASSERT_TRUE(text_encoding::Utf8ToWide(utf8, buffer, wide.size() + 1));
    EXPECT_EQ(std::wstring(buffer), wide);
    EXPECT_FALSE(text_encoding::Utf8ToWide(utf8, buffer, wide.size()));
  }
}

// file_io's save and read and the library's read widen a path by one rule:
// a byte that starts no UTF-8 sequence is the Latin-1 letter it is, for
// each of them, and the folder then holds that one file.
TEST(TextEncoding, FileIoAndTheLibrarysReadNameOneFileByOneRule) {
  TempDir dir;
  const std::string name = "size \xE9.ini";
  const std::string path = paths::Joined(dir.Path(), name);
  ASSERT_TRUE(file_io::Replace(path, "[settings]\r\nwidth=1234\r\n"));
  std::string content;
  EXPECT_EQ(file_io::ReadAll(path, &content), file_io::ReadResult::Read);
  EXPECT_EQ(content, "[settings]\r\nwidth=1234\r\n");
  EXPECT_EQ(window_settings::Read(path.c_str()).Width(), 1234);
  // Win32 names come back as their low bytes: U+00E9 as 0xE9.
  EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{name});
}

}  // namespace
