// The launcher's rules of names: one rule of case, its own name, the kit's
// programs, the settings file's path in a folder.
#include "file_names.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, OneRuleOfCaseForTheLettersAToZOnly) {
  EXPECT_TRUE(EqualIgnoringCase(L"QV4_PATCH.DLL", "qv4_patch.dll"));
  EXPECT_TRUE(EqualIgnoringCase(L"Setup.EXE", L"setup.exe"));
  EXPECT_FALSE(EqualIgnoringCase(L"qv4_patch.dl", "qv4_patch.dll"));
  // Outside A to Z a character matches only itself.
  EXPECT_FALSE(EqualIgnoringCase(L"\u0418\u0433\u0440\u0430", L"\u0438\u0433\u0440\u0430"));
  EXPECT_FALSE(EqualIgnoringCase(L"a[", "A{"));
  EXPECT_TRUE(StartsWithIgnoringCase(L"API-MS-Win-Core", "api-ms-"));
  EXPECT_TRUE(StartsWithIgnoringCase(std::string_view("Ext-MS-Win"), "ext-ms-"));
  EXPECT_FALSE(StartsWithIgnoringCase(L"api", "api-ms-"));
  EXPECT_TRUE(EndsWithIgnoringCase(L"game.EXE", ".exe"));
  EXPECT_FALSE(EndsWithIgnoringCase(L"game.exe.bak", ".exe"));
  EXPECT_FALSE(EndsWithIgnoringCase(L"xe", ".exe"));
}

TEST(FileNames, TheSettingsFileInAFolder) {
  EXPECT_EQ(SettingsFileIn("C:\\Games\\QV4"), "C:\\Games\\QV4\\qv4.ini");
  EXPECT_EQ(SettingsFileIn("D:\\"), "D:\\qv4.ini");
}

}  // namespace
