// What the launcher decides about the ways it is started, natively: which
// name makes it stand in the game's place, what then goes to the game, the
// DLLs a game imports, and the size Start means once a click took the
// list's selection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "command_line.h"
#include "file_names.h"
#include "headless_size_form.h"
#include "imports.h"
#include "size_form.h"
#include "test_files.h"

namespace {

TEST(StartWays, ItsOwnNameIsAnyNameThatBeginsWithQv4Launcher) {
  for (const wchar_t* name : {L"QV4Launcher.exe", L"qv4launcher.EXE", L"QV4Launcher (1).exe",
                              L"QV4Launcher-1.1.exe", L"QV4LAUNCHER"})
    EXPECT_TRUE(UnderOwnName(name)) << std::wstring(name).size();
  for (const wchar_t* name : {L"qv4.exe", L"QV4-original.exe", L"Launcher.exe", L"QV4Launche.exe",
                              L"My QV4Launcher.exe", L""})
    EXPECT_FALSE(UnderOwnName(name)) << std::wstring(name).size();
}

TEST(StartWays, InTheGamesPlaceEveryArgumentGoesToTheGameAsWritten) {
  struct Case {
    const wchar_t* raw;
    const wchar_t* rest;
  };
  const Case cases[] = {
      {L"qv4.exe", L""},
      {L"\"C:\\Steam\\steamapps\\common\\QV4 Game\\qv4.exe\"", L""},
      // What the first argument would have been is the game's now.
      {L"\"C:\\QV4 Game\\qv4.exe\" -w \"two words\"", L"-w \"two words\""},
      {L"qv4.exe  \"a \\\"quote\\\"\" tail\\\\ \"\"\t", L"\"a \\\"quote\\\"\" tail\\\\ \"\"\t"},
      {L"qv4.exe game.exe -x", L"game.exe -x"},
  };
  for (const Case& c : cases) {
    const GameCommand command = StandInCommand(c.raw);
    EXPECT_EQ(command.game, L"");
    EXPECT_EQ(command.rest, c.rest);
  }
}

// A program file with an import directory naming `dlls`.
std::string ProgramImporting(const std::vector<std::string>& dlls, bool pe32_plus) {
  std::string file(0x600, '\0');
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  put16(0, 0x5A4D);
  put32(0x3C, 0x80);
  put32(0x80, 0x4550);
  put16(0x80 + 6, 1);  // one section
  const uint16_t optional = pe32_plus ? 240 : 224;
  put16(0x80 + 20, optional);
  put16(0x80 + 24, pe32_plus ? 0x20B : 0x10B);
  put32(0x80 + 24 + (pe32_plus ? 108 : 92), 16);          // directories
  put32(0x80 + 24 + (pe32_plus ? 112 : 96) + 8, 0x2000);  // imports
  const size_t section = 0x80 + 24 + optional;
  put32(section + 8, 0x1000);   // virtual size
  put32(section + 12, 0x2000);  // address
  put32(section + 16, 0x200);   // raw size
  put32(section + 20, 0x400);   // raw data
  uint32_t name_at = 0x2000 + 20 * static_cast<uint32_t>(dlls.size() + 1);
  for (size_t i = 0; i < dlls.size(); ++i) {
    put32(0x400 + 20 * i, 0x2100);  // lookup table
    put32(0x400 + 20 * i + 12, name_at);
    put32(0x400 + 20 * i + 16, 0x2100);
    std::memcpy(&file[0x400 + name_at - 0x2000], dlls[i].c_str(), dlls[i].size() + 1);
    name_at += static_cast<uint32_t>(dlls[i].size() + 1);
  }
  return file;
}

TEST(StartWays, TheDllsAProgramImportsAreReadFromItsFile) {
  const std::vector<std::string> dlls = {"KERNEL32.dll", "qv4_stand_in_dependency.dll",
                                         "api-ms-win-crt-runtime-l1-1-0.dll"};
  for (bool pe32_plus : {false, true}) {
    const std::string file = ProgramImporting(dlls, pe32_plus);
    auto read = [&](uint64_t at, void* into, uint32_t size) {
      if (at + size > file.size()) return false;
      std::memcpy(into, file.data() + at, size);
      return true;
    };
    EXPECT_EQ(ImportedDlls(read), dlls);
  }
  auto nothing = [](uint64_t, void*, uint32_t) { return false; };
  EXPECT_TRUE(ImportedDlls(nothing).empty());
  EXPECT_TRUE(IsApiSet("API-MS-Win-Core-Synch-l1-2-0.dll"));
  EXPECT_TRUE(IsApiSet("ext-ms-win-ntuser-keyboard-l1-1-0.dll"));
  EXPECT_FALSE(IsApiSet("qv4_stand_in_dependency.dll"));
}

TEST(StartWays, AClickThatTakesTheSelectionLeavesStartWithTheSizeLastSelected) {
  TempDir dir;
  const std::string ini = dir.File("qv4.ini");
  HeadlessSizeForm shown(
      {{{1920, 1080}, {1920, 1080}}, window_settings::Read(ini.c_str()), ini, "qv4.ini"});
  TSizeForm* form = shown.form;
  HeadlessBackend& backend = shown.backend;
  backend.ClickRow(form->SizeList, 6);  // a 1440 x 1080 window
  // A click on the empty part of the list: the row loses its selection.
  form->SizeList->Item(6)->SetSelected(false);
  ASSERT_FALSE(form->SizeList->Item(6)->Selected());
  backend.PressKey(0x0D);  // Enter
  EXPECT_TRUE(form->Started());
  EXPECT_EQ(form->Chosen().mode, (SizeMode{{1440, 1080}, false}));
}

}  // namespace
