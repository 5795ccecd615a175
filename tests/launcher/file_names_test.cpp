// The launcher's rules of names: one rule of case, its own name, the kit's
// programs, the settings file's path in a folder.
#include "file_names.h"

#include <gtest/gtest.h>

#include "ascii_case.h"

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

TEST(FileNames, TheSettingsFileInAFolder) {
  EXPECT_EQ(SettingsFileIn("C:\\Games\\QV4"), "C:\\Games\\QV4\\qv4.ini");
  EXPECT_EQ(SettingsFileIn("D:\\"), "D:\\qv4.ini");
}

}  // namespace
