#include "outcome.h"

#include <cwctype>

using game_build::FileCheck;
using game_build::FileFacts;

namespace {

const wchar_t kDirectStart[] =
    L" The game can still be started directly, without the window-size patch.";

std::wstring Hex(uint64_t value) {
  const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring text;
  do {
    text.insert(text.begin(), digits[value & 15]);
    value >>= 4;
  } while (value);
  return L"0x" + text;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring List(const std::vector<std::wstring>& items) {
  std::wstring text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? L", " : L"") + items[i];
  return text;
}

}  // namespace

std::wstring DescribeCheck(const FileFacts& facts) {
  switch (facts.check) {
    case FileCheck::Build:
      return L"the game";
    case FileCheck::Unreadable:
      return L"cannot be read";
    case FileCheck::NotProgram:
      return L"not a Windows program";
    case FileCheck::OtherMachine:
      return L"a program for another processor (machine " + Hex(facts.machine) + L")";
    case FileCheck::OtherImageBase:
      return L"another program (its image lies at " + Hex(facts.image_base) + L", not " +
             Hex(game_build::kImageBase) + L")";
    case FileCheck::RowsOutside:
      return L"another program (its image does not hold the places the patch changes)";
    case FileCheck::OtherWindowProc:
      return L"another build of the game (its window procedure is at " +
             Hex(facts.window_proc_row) + L", not " + Hex(game_build::kHostWindowProc) + L")";
  }
  return L"";
}

Outcome GameMissingOutcome(const std::wstring& path, const std::wstring& reason) {
  return {Refusal::GameMissing,
          L"The game's program " + path + L" " + reason +
              L". Give the launcher the path of the game's program, or put QV4Launcher.exe "
              L"into the game's folder and start it without arguments."};
}

Outcome NotTheGameOutcome(const std::wstring& path, const FileFacts& facts) {
  if (!game_build::IsProgram(facts.check) || facts.check == FileCheck::OtherMachine)
    return {Refusal::NotX86Program, path + L" is not a 32-bit x86 Windows program: it is " +
                                        DescribeCheck(facts) +
                                        L". Give the launcher the game's program."};
  return {Refusal::NotTheBuild, path + L" is not the build of the game that qv4_patch.dll fits: " +
                                    L"it is " + DescribeCheck(facts) + L". Nothing was started." +
                                    kDirectStart};
}

int ChooseGame(const std::wstring& folder, const std::vector<Candidate>& candidates,
               Outcome* outcome) {
  std::vector<std::wstring> builds, others;
  int found = -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].facts.check == FileCheck::Build) {
      builds.push_back(candidates[i].name);
      found = static_cast<int>(i);
    } else {
      others.push_back(candidates[i].name + L" (" + DescribeCheck(candidates[i].facts) + L")");
    }
  }
  if (builds.size() == 1) return found;
  if (builds.empty()) {
    *outcome = {Refusal::NoGame,
                L"There is no game in " + folder + L" that qv4_patch.dll fits. " +
                    (others.empty() ? std::wstring(L"It holds no other program.")
                                    : L"Programs looked at: " + List(others) + L".") +
                    L" Put QV4Launcher.exe and qv4_patch.dll into the game's folder, or give "
                    L"the launcher the path of the game's program."};
  } else {
    *outcome = {Refusal::SeveralGames, L"There are several builds of the game in " + folder +
                                           L": " + List(builds) +
                                           L". Start the launcher with the name of the one to "
                                           L"play, for example: QV4Launcher.exe " +
                                           builds[0]};
  }
  return -1;
}

Outcome LibraryMissingOutcome(const std::wstring& library) {
  return {Refusal::LibraryMissing,
          L"The window-size patch " + library +
              L" is missing. Put qv4_patch.dll beside QV4Launcher.exe; the launcher loads no "
              L"other copy." +
              kDirectStart};
}

Outcome LibraryNotLoadedOutcome(const std::wstring& library, const std::wstring& game) {
  return {Refusal::LibraryNotLoaded,
          L"The game " + game + L" could not load " + library +
              L": the file is damaged or not the kit's qv4_patch.dll. Copy qv4_patch.dll from "
              L"the kit again." +
              kDirectStart};
}

Outcome PatchNotTakenOutcome(const std::wstring& library, const std::wstring& what) {
  return {Refusal::PatchNotTaken,
          L"The game loaded " + library + L", but the patch did not take: " + what +
              L". The game was stopped before it ran, as it would have run at 640 x 480. Copy "
              L"qv4_patch.dll from the kit again; if a security program guards the game, "
              L"allow it to change the game's code." +
              kDirectStart};
}

Outcome StartRefusedOutcome(const std::wstring& game, uint32_t error, const std::wstring& text) {
  std::wstring advice;
  if (error == 740)  // ERROR_ELEVATION_REQUIRED
    advice =
        L" The game asks for administrator rights, and the launcher does not ask for them: "
        L"start QV4Launcher.exe with \"Run as administrator\".";
  else if (error == 5)  // ERROR_ACCESS_DENIED
    advice =
        L" Access was denied: check that your account may run the game's program and that no "
        L"security program blocks it.";
  return {Refusal::StartRefused, L"Windows did not start " + game + L" (error " +
                                     std::to_wstring(error) + L": " + text + L")." + advice};
}

Outcome FailedOutcome(const std::wstring& step, uint32_t error, const std::wstring& text) {
  return {Refusal::Failed,
          L"The launcher could not " + step + L" (error " + std::to_wstring(error) + L": " + text +
              L"). The game was stopped; nothing of it is left running." + kDirectStart};
}

bool IsKitProgram(const std::wstring& name) {
  const std::wstring lower = Lower(name);
  return lower == L"qv4launcher.exe" || lower == L"qv4controls.exe";
}
