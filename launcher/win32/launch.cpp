// The launch, in the order it happens: find the game and check its file and
// the library's (PrepareLaunch: nothing started yet), then start the game
// suspended, load the library into it, read the sites back, resume it and
// wait (StartPatched). Every refusal on the way leaves no game behind.
//
// The window's size goes round once: the size window writes it to qv4.ini
// in the game's folder; the library, loaded in the game, reads that file and
// writes the size into the game's code; the launcher reads the same file
// again and checks the sites against it before the game runs.
#include "launch.h"

#include <windows.h>

#include "command_line.h"
#include "file_names.h"
#include "game_build.h"
#include "game_choice.h"
#include "imports.h"
#include "launcher_texts.h"
#include "library_file.h"
#include "patch_steps.h"
#include "paths.h"
#include "pe_file.h"
#include "text_encoding.h"
#include "win32_helpers.h"
#include "window_settings.h"

namespace {

using paths::FolderOf;
using paths::NameOf;
using win32::Handle;

// From now on the texts come from `folder`'s qv4.ini and qv4lang.ini
// (UTF-8, as file paths are).
void UseTextsOf(const std::string& folder) { Texts().Use(folder); }

// The library beside the launcher, read before any game process exists:
// a refusal when it is missing or no DLL the game can load. *check: what
// the check found, in the log's words.
std::optional<Outcome> CheckTheLibrary(const std::wstring& library, std::string* check) {
  if (!win32::FileThere(library)) {
    *check = "missing";
    return LibraryMissingOutcome(library);
  }
  LibraryFacts facts;
  Handle file = win32::OpenToRead(library);
  if (!file.h) {
    facts.check = LibraryCheck::Unreadable;
    facts.error = GetLastError();
    *check = LibraryCheckDetail(facts);
    return LibraryUnusableOutcome(library, facts, win32::SystemText(facts.error));
  }
  facts = CheckLibrary(win32::ReaderOf(file.h));
  *check = LibraryCheckDetail(facts);
  if (facts.check != LibraryCheck::Fits) return LibraryUnusableOutcome(library, facts);
  return std::nullopt;
}

// How long a refused game may take to end before the launcher goes on:
// termination is asynchronous, but a suspended process ends at once.
constexpr DWORD kGameEndWaitMs = 10000;

// The game as created: terminated unless released, so that no refusal
// leaves it behind, suspended or running.
struct Game {
  PROCESS_INFORMATION info = {};
  bool released = false;
  ~Game() {
    if (!info.hProcess) return;
    if (!released) {
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, kGameEndWaitMs);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
};

}  // namespace

std::optional<Outcome> PrepareLaunch(const std::wstring& command_line, GameToStart* start,
                                     StartFacts* seen) {
  const std::wstring self = win32::ProgramPath();
  const std::wstring kit_folder = FolderOf(self);
  const std::string kit_folder_utf8 = text_encoding::WideToUtf8(kit_folder);
  // Under another program's name it stands in the game's place: the game's
  // arguments are all its own, and the game is the build beside it.
  const bool in_its_place = !UnderOwnName(NameOf(self));
  const GameCommand command =
      in_its_place ? StandInCommand(command_line) : SplitCommandLine(command_line);
  seen->launcher = self;
  seen->in_its_place = in_its_place;
  seen->arguments = StandInCommand(command_line).rest;

  // The texts of a refusal come from the folder it concerns (the game's,
  // else the launcher's), named before a message is made; read only then.
  std::wstring game, folder = kit_folder;
  std::string folder_utf8 = kit_folder_utf8;
  Outcome outcome{};
  if (command.game.empty()) {
    UseTextsOf(kit_folder_utf8);
    seen->folder = kit_folder;
    if (!FindGame(kit_folder, std::wstring(NameOf(self)), in_its_place, &game, &outcome))
      return outcome;
  } else {
    // Relative to the current folder, where the player or Steam started us.
    game = win32::FullPath(command.game);
    folder = FolderOf(game);
    folder_utf8 = text_encoding::WideToUtf8(folder);
    const bool there = win32::FolderThere(folder);
    UseTextsOf(there ? folder_utf8 : kit_folder_utf8);
    seen->folder = there ? folder : kit_folder;
  }
  seen->game = game;

  game_build::FileFacts facts;
  unsigned long error = 0;
  if (!CheckProgram(game, &facts, &error)) {
    seen->game_check = "cannot be opened (error " + std::to_string(error) + ")";
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
    return missing ? GameMissingOutcome(game)
                   : GameUnreadableOutcome(game, win32::SystemText(error));
  }
  seen->game_check = CheckDetail(facts);
  if (facts.check != game_build::FileCheck::Build) return NotTheGameOutcome(game, facts);

  // Only the copy beside the launcher, by its full path: never one found
  // through the DLL search path.
  const std::wstring library = LibraryFileIn(kit_folder);
  seen->library = library;
  if (std::optional<Outcome> refused = CheckTheLibrary(library, &seen->library_check))
    return refused;

  *start = {game, folder, command.rest, library, SettingsFileIn(folder_utf8)};
  return std::nullopt;
}

LaunchResult StartPatched(const GameToStart& start, StartFacts* seen) {
  auto refused = [](Outcome outcome) { return LaunchResult{std::move(outcome), 0}; };

  Game process;
  bool again = false;
  const bool created = CreateSuspended(start.game, GameCommandLine(start.game, start.rest),
                                       start.folder, &process.info, &again);
  const DWORD error = created ? 0 : GetLastError();
  if (again) seen->troubles.push_back(StartedAgainTrouble(L"game"));
  if (!created) {
    process.info = {};
    return refused(StartRefusedOutcome(start.game, error, win32::SystemText(error)));
  }

  uint32_t module = 0;
  Outcome outcome{};
  if (!LoadInto(process.info.hProcess, start.library, &module, &outcome)) return refused(outcome);
  // A game whose own DLLs are missing ends in the loader, before any of its
  // code, with an NTSTATUS as its exit code.
  DWORD ended = 0;
  if (WaitForSingleObject(process.info.hProcess, 0) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(process.info.hProcess, &ended)) {
    constexpr DWORD kDllNotFound = 0xC0000135;  // STATUS_DLL_NOT_FOUND
    return refused(EndedLoadingOutcome(start.game, ended,
                                       ended == kDllNotFound ? MissingDll(start.game) : L""));
  }
  if (!module) return refused(LibraryNotLoadedOutcome(start.library, start.game));

  // What the library read: the file in the game's current folder.
  const window_settings::Settings size = window_settings::Read(start.settings.c_str());
  seen->settings = size;
  SitesSeen sites;
  const std::wstring wrong =
      CheckSites(process.info.hProcess, module, size.Width(), size.Height(), &sites);
  seen->sites = sites.values;
  if (!wrong.empty()) return refused(PatchNotTakenOutcome(start.library, wrong, sites.detail));

  if (ResumeThread(process.info.hThread) == static_cast<DWORD>(-1))
    return refused(LastErrorOutcome(Txt::StepResume));
  process.released = true;
  const ULONGLONG began = GetTickCount64();
  WaitForSingleObject(process.info.hProcess, INFINITE);
  seen->milliseconds = GetTickCount64() - began;
  seen->ran = true;
  LaunchResult result;
  GetExitCodeProcess(process.info.hProcess, &result.exit_code);
  seen->exit_code = result.exit_code;
  return result;
}
