// Wide text (as Windows keeps it) to UTF-8 and back: the file paths of the
// editor and the launcher, the launcher's line on standard error, its
// texts widened.
#include <gtest/gtest.h>

#include <string>

#include "text_encoding.h"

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

}  // namespace
