#include "command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, TakesTheGameAndKeepsTheRestAsWritten) {
  struct Case {
    const wchar_t* raw;
    const wchar_t* game;
    const wchar_t* rest;
  };
  const Case cases[] = {
      // Double-click, and a launcher in a folder with spaces.
      {L"QV4Launcher.exe", L"", L""},
      {L"\"C:\\Program Files (x86)\\QV4\\QV4Launcher.exe\"", L"", L""},
      {L"\"C:\\Program Files (x86)\\QV4\\QV4Launcher.exe\"   ", L"", L""},
      // Steam's %command%: the game quoted, its options after it.
      {L"\"C:\\Games\\QV4\\QV4Launcher.exe\" \"C:\\Steam\\common\\QV4\\qv4.exe\" -window -nosound",
       L"C:\\Steam\\common\\QV4\\qv4.exe", L"-window -nosound"},
      // Quotes and spaces in the game's arguments survive untouched.
      {L"L.exe game.exe \"two words\" \"a \\\"quote\\\"\" tail\\\\ \"\"", L"game.exe",
       L"\"two words\" \"a \\\"quote\\\"\" tail\\\\ \"\""},
      {L"L.exe\tgame.exe\t\t-a  -b\t", L"game.exe", L"-a  -b\t"},
      // A quote that opens within the name.
      {L"L.exe \"C:\\My Games\"\\qv4.exe -x", L"C:\\My Games\\qv4.exe", L"-x"},
      // Backslashes are literal unless they come before a quote.
      {L"L.exe \"C:\\Games\\\\\"qv4.exe -x", L"C:\\Games\\qv4.exe", L"-x"},
      {L"L.exe ..\\QV4\\qv4.exe", L"..\\QV4\\qv4.exe", L""},
      // The launcher's own name is taken as Windows takes it: no escapes.
      {L"\"C:\\odd\\\"L.exe game.exe", L"game.exe", L""},
      {L"L.exe \"C:\\Games\\QV4\\QV4.EXE\" -x", L"C:\\Games\\QV4\\QV4.EXE", L"-x"},
      // Heroic's and Lutris' executable setting: the game's arguments
      // alone, every one of them the game's, as written.
      {L"\"C:\\QV4\\QV4Launcher.exe\" -w \"two words\"", L"", L"-w \"two words\""},
      {L"L.exe \"two words.exe x\" ; $(id) 'q'", L"", L"\"two words.exe x\" ; $(id) 'q'"},
      {L"L.exe qv4.exe.cfg -x", L"", L"qv4.exe.cfg -x"},
      {L"L.exe\t /nosound", L"", L"/nosound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.raw));
    GameCommand command = SplitCommandLine(c.raw);
    EXPECT_EQ(command.game, c.game);
    EXPECT_EQ(command.rest, c.rest);
  }
}

TEST(CommandLine, GameCommandLineQuotesThePathAndAppendsTheRest) {
  EXPECT_EQ(GameCommandLine(L"C:\\Program Files\\QV4\\qv4.exe", L""),
            L"\"C:\\Program Files\\QV4\\qv4.exe\"");
  EXPECT_EQ(GameCommandLine(L"C:\\QV4\\qv4.exe", L"\"two words\" -x"),
            L"\"C:\\QV4\\qv4.exe\" \"two words\" -x");
  // What the game parses from it is what the launcher was given.
  const std::wstring raw = L"\"a \\\"b\\\"\" c\\\\";
  GameCommand again = SplitCommandLine(L"L.exe " + GameCommandLine(L"C:\\g.exe", raw));
  EXPECT_EQ(again.game, L"C:\\g.exe");
  EXPECT_EQ(again.rest, raw);
}

}  // namespace
