// The launcher's rules of names: one rule of case, its own name, the kit's
// programs, the settings file's path in a folder.
#include "file_names.h"

#include <gtest/gtest.h>

#include "ascii_case.h"

#include <string>

namespace {

TEST(FileNames, OneRuleOfCaseForTheLettersAToZOnly) {
  EXPECT_TRUE(ascii_case::Equal(L"QV4_PATCH.DLL", "qv4_patch.dll"));
  EXPECT_TRUE(ascii_case::Equal(L"Setup.EXE", L"setup.exe"));
  EXPECT_FALSE(ascii_case::Equal(L"qv4_patch.dl", "qv4_patch.dll"));
  // Outside A to Z a character matches only itself.
  EXPECT_FALSE(ascii_case::Equal(L"\u0418\u0433\u0440\u0430", L"\u0438\u0433\u0440\u0430"));
  EXPECT_FALSE(ascii_case::Equal(L"a[", "A{"));
  EXPECT_TRUE(ascii_case::StartsWith(L"API-MS-Win-Core", "api-ms-"));
  EXPECT_TRUE(ascii_case::StartsWith(std::string_view("Ext-MS-Win"), "ext-ms-"));
  EXPECT_FALSE(ascii_case::StartsWith(L"api", "api-ms-"));
  EXPECT_TRUE(ascii_case::EndsWith(L"game.EXE", ".exe"));
  EXPECT_FALSE(ascii_case::EndsWith(L"game.exe.bak", ".exe"));
  EXPECT_FALSE(ascii_case::EndsWith(L"xe", ".exe"));
}

// Code pages and Unicode have case too (0xC0 to 0xDE and their partners 0x20
// above in Windows-1252 and Latin-1, Cyrillic 0x20 or 0x50 apart, Latin
// Extended-A 1 apart), yet the rule folds A to Z alone: no system's locale
// may make two names the same.
TEST(FileNames, BeyondAsciiACharacterMatchesOnlyItself) {
  const struct {
    std::string_view a, b;
  } bytes[] = {
      {"\xC9", "\xE9"},                          // É, é in Windows-1252
      {"\xC0\xDE", "\xE0\xFE"},                  // À Þ, à þ
      {"Caf\xC3\x89", "caf\xC3\xA9"},            // CafÉ, café in UTF-8
      {"\xD0\x98\xD0\xB3", "\xD0\xB8\xD0\xB3"},  // Иг, иг in UTF-8
  };
  for (const auto& row : bytes) {
    EXPECT_FALSE(ascii_case::Same(row.a, row.b)) << row.a;
    EXPECT_TRUE(ascii_case::Same(row.a, row.a)) << row.a;
    EXPECT_FALSE(ascii_case::StartsWith(row.a, row.b)) << row.a;
  }
  // Every byte beyond ASCII against every byte: the first pair that
  // differs from "only itself" is named.
  std::string first;
  for (int x = 0x80; x <= 0xFF && first.empty(); ++x)
    for (int y = 0; y <= 0xFF && first.empty(); ++y) {
      const char a = static_cast<char>(x), b = static_cast<char>(y);
      if (ascii_case::Same(std::string_view(&a, 1), std::string_view(&b, 1)) != (x == y))
        first = "bytes " + std::to_string(x) + " and " + std::to_string(y);
    }
  EXPECT_EQ(first, "");
  EXPECT_FALSE(ascii_case::Equal(L"\u00C9", L"\u00E9"));
  EXPECT_FALSE(ascii_case::EndsWith(L"GAME\u00C9.exe", "\xE9.exe"));
  first.clear();
  for (char32_t u = 0x80; u <= 0xFFFF && first.empty(); ++u)
    for (char32_t apart : {0x1, 0x20, 0x50}) {
      if (u + apart > 0xFFFF) continue;
      const wchar_t a = static_cast<wchar_t>(u), b = static_cast<wchar_t>(u + apart);
      if (ascii_case::Equal(std::wstring_view(&a, 1), std::wstring_view(&b, 1)))
        first = "units " + std::to_string(u) + " and " + std::to_string(u + apart);
    }
  EXPECT_EQ(first, "");
}

TEST(FileNames, TheSettingsFileInAFolder) {
  EXPECT_EQ(SettingsFileIn("C:\\Games\\QV4"), "C:\\Games\\QV4\\qv4.ini");
  EXPECT_EQ(SettingsFileIn("D:\\"), "D:\\qv4.ini");
}

}  // namespace
