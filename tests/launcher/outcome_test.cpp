#include "outcome.h"

#include "file_names.h"
#include "game_choice.h"

#include <gtest/gtest.h>

namespace {

using game_build::FileCheck;
using game_build::FileFacts;

FileFacts Facts(FileCheck check) {
  FileFacts facts;
  facts.check = check;
  facts.machine = 0x8664;
  facts.image_base = 0x140000000ull;
  facts.window_proc_value = 0x454350;
  return facts;
}

bool Has(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

TEST(Outcome, ChoosesTheOneBuildAmongThePrograms) {
  const std::wstring folder = L"C:\\Games\\QV4";
  std::vector<Candidate> folder_files = {{L"setup.exe", Facts(FileCheck::NotProgram)},
                                         {L"qv4_64.exe", Facts(FileCheck::OtherMachine)},
                                         {L"qv4.exe", Facts(FileCheck::Build)},
                                         {L"old.exe", Facts(FileCheck::OtherWindowProc)},
                                         {L"locked.exe", Facts(FileCheck::Unreadable)}};
  Outcome outcome{};
  EXPECT_EQ(ChooseGame(folder, folder_files, &outcome), 2);

  folder_files[2].facts.check = FileCheck::SitesOutside;
  ASSERT_EQ(ChooseGame(folder, folder_files, &outcome), -1);
  EXPECT_EQ(outcome.refusal, Refusal::NoGame);
  // It names the folder and what it found there, and why each is not the game.
  for (const wchar_t* part :
       {L"C:\\Games\\QV4", L"setup.exe (not a Windows program)",
        L"qv4_64.exe (a program for another processor (machine 0x8664))",
        L"old.exe (another build of the game", L"locked.exe (cannot be read)"})
    EXPECT_TRUE(Has(outcome.message, part)) << part;

  ASSERT_EQ(ChooseGame(folder, {}, &outcome), -1);
  EXPECT_EQ(outcome.refusal, Refusal::NoGame);
  EXPECT_TRUE(Has(outcome.message, L"no other program"));

  std::vector<Candidate> two = {{L"qv4.exe", Facts(FileCheck::Build)},
                                {L"qv4 copy.exe", Facts(FileCheck::Build)}};
  ASSERT_EQ(ChooseGame(folder, two, &outcome), -1);
  EXPECT_EQ(outcome.refusal, Refusal::SeveralGames);
  EXPECT_TRUE(Has(outcome.message, L"qv4.exe, qv4 copy.exe"));
}

TEST(Outcome, NotTheGameSaysWhichCheckFailed) {
  struct Case {
    FileCheck check;
    Refusal refusal;
    const wchar_t* says;
    const wchar_t* logs;  // the detail: the addresses the box leaves out
  };
  const Case cases[] = {
      {FileCheck::NotProgram, Refusal::NotX86Program, L"not a Windows program",
       L"not a Windows program"},
      {FileCheck::OtherMachine, Refusal::NotX86Program, L"machine 0x8664", L"machine 0x8664"},
      {FileCheck::OtherImageBase, Refusal::NotTheBuild, L"it is another program.",
       L"image base 0x140000000, the build's 0x400000"},
      {FileCheck::SitesOutside, Refusal::NotTheBuild, L"does not hold the places",
       L"image base 0x140000000, its image does not hold the sites"},
      {FileCheck::OtherWindowProc, Refusal::NotTheBuild, L"another build of the game",
       L"window procedure 0x454350, the build's 0x454340"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = NotTheGameOutcome(L"D:\\qv4.exe", Facts(c.check));
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_TRUE(Has(outcome.message, L"D:\\qv4.exe")) << outcome.message.size();
    EXPECT_TRUE(Has(outcome.message, c.says)) << static_cast<int>(c.check);
    EXPECT_EQ(outcome.detail, c.logs) << static_cast<int>(c.check);
    // Addresses go to the log; the box speaks the player's words.
    if (c.check != FileCheck::OtherMachine) {
      EXPECT_FALSE(Has(outcome.message, L"0x")) << static_cast<int>(c.check);
    }
    if (c.refusal == Refusal::NotTheBuild) {
      EXPECT_TRUE(Has(outcome.message, L"started directly, without the window-size patch"));
    }
  }
}

TEST(Outcome, WhereTheSystemHasNoTextForAnErrorOurOwnWordsStand) {
  EXPECT_TRUE(
      Has(StartRefusedOutcome(L"C:\\qv4.exe", 1234, L"").message, L"(error 1234: unknown error)"));
  EXPECT_TRUE(Has(FailedOutcome(L"step", 1234, L"").message, L"(error 1234: unknown error)"));
  EXPECT_TRUE(
      Has(GameUnreadableOutcome(L"C:\\qv4.exe", L"").message, L"cannot be read: unknown error."));
}

TEST(Outcome, StartRefusedSaysWhatToDo) {
  const Outcome elevation =
      StartRefusedOutcome(L"C:\\qv4.exe", 740, L"The requested operation requires elevation");
  EXPECT_EQ(elevation.refusal, Refusal::StartRefused);
  EXPECT_TRUE(Has(elevation.message, L"error 740"));
  EXPECT_TRUE(Has(elevation.message, L"Run as administrator"));
  const Outcome denied = StartRefusedOutcome(L"C:\\qv4.exe", 5, L"Access is denied");
  EXPECT_TRUE(Has(denied.message, L"Access was denied"));
  EXPECT_FALSE(Has(denied.message, L"administrator"));
}

// Some of the system's texts for a refused start name the program as %1:
// its file name stands there, also when that name holds "%1" itself.
TEST(Outcome, ARefusedStartNamesTheProgramWhereTheSystemsTextSaysPercentOne) {
  const std::wstring text = L"%1 is not a valid Win32 application";
  EXPECT_TRUE(Has(StartRefusedOutcome(L"C:\\Games\\qv4.exe", 193, text).message,
                  L"(error 193: qv4.exe is not a valid Win32 application)"));
  EXPECT_TRUE(Has(StartRefusedOutcome(L"C:\\Games\\qv4 100%1.exe", 193, text + L" (%1)").message,
                  L"qv4 100%1.exe is not a valid Win32 application (qv4 100%1.exe)"));
  EXPECT_TRUE(Has(EditorNotStartedText(L"C:\\Games\\QV4Controls.exe", 193, text),
                  L"QV4Controls.exe is not a valid Win32 application"));
}

TEST(Outcome, TheKitsOwnProgramsArePassedOver) {
  for (const wchar_t* name : {L"QV4Launcher.exe", L"qv4launcher.EXE", L"QV4Controls.exe"})
    EXPECT_TRUE(IsKitProgram(name)) << name;
  for (const wchar_t* name : {L"qv4.exe", L"QV4Launcher.exe.bak", L"QV4Controls"})
    EXPECT_FALSE(IsKitProgram(name)) << name;
}

// Distinct codes, clear of the small ones games and scripts use.
TEST(Outcome, EveryRefusalHasACodeOfItsOwn) {
  const Refusal all[] = {Refusal::NoGame,          Refusal::SeveralGames,  Refusal::GameMissing,
                         Refusal::NotX86Program,   Refusal::NotTheBuild,   Refusal::LibraryMissing,
                         Refusal::LibraryUnusable, Refusal::PatchNotTaken, Refusal::StartRefused,
                         Refusal::Failed};
  for (size_t i = 0; i < std::size(all); ++i) {
    EXPECT_GT(static_cast<int>(all[i]), 100);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(static_cast<int>(all[i]), static_cast<int>(all[j]));
    // The size window's Cancel is not a refusal, and has a code of its own.
    EXPECT_NE(static_cast<int>(all[i]), kCancelled);
  }
  EXPECT_EQ(kCancelled, 111);
}

}  // namespace
