#include "launch.h"

#include <windows.h>

#include "ascii_case.h"
#include "command_line.h"
#include "file_names.h"
#include "game_build.h"
#include "game_choice.h"
#include "imports.h"
#include "kit_files.h"
#include "launcher_texts.h"
#include "library_file.h"
#include "patch_steps.h"
#include "paths.h"
#include "text_encoding.h"
#include "win32_helpers.h"
#include "window_settings.h"

namespace {

using paths::FolderOf;
using paths::Joined;
using paths::NameOf;
using win32::Handle;

std::wstring FullPath(const std::wstring& path) {
  const std::wstring full = win32::PathFromCall([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
  return full.empty() ? path : full;
}

bool FileThere(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderThere(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// From now on the texts come from `folder`'s qv4.ini and qv4lang.ini
// (UTF-8, as file paths are).
void UseTextsOf(const std::string& folder) { Texts().Use(folder); }

// Reads an open file at any offset; the file's position is not used.
pe::ReadAt ReaderOf(HANDLE file) {
  return [file](uint64_t offset, void* into, uint32_t size) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, into, size, &got, &at) && got == size;
  };
}

// Opens a file to read its headers; others may read, write and delete it
// meanwhile. Holds none when it cannot be opened (GetLastError says why).
Handle OpenToRead(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Opens and checks a program file. False with *error (a Windows error code)
// when it cannot be opened.
bool CheckProgram(const std::wstring& path, game_build::FileFacts* facts, DWORD* error) {
  Handle file = OpenToRead(path);
  if (!file.h) {
    *error = GetLastError();
    return false;
  }
  *facts = game_build::CheckFile(ReaderOf(file.h));
  return true;
}

// The one build among the programs in `folder`.
bool FindGame(const std::wstring& folder, const std::wstring& self, bool in_its_place,
              std::wstring* game, Outcome* outcome) {
  std::vector<Candidate> candidates;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(
      Joined(folder, L"*" + text_encoding::Utf8ToWide(kit_files::kProgramExtension)).c_str(),
      &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // The pattern also matches short names: keep what really ends in .exe.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
          !ascii_case::EndsWith(name, kit_files::kProgramExtension) || IsKitProgram(name) ||
          ascii_case::Equal(name, self))
        continue;
      Candidate candidate{name, {}};
      DWORD error = 0;
      if (!CheckProgram(Joined(folder, name), &candidate.facts, &error))
        candidate.facts.check = game_build::FileCheck::Unreadable;
      candidates.push_back(candidate);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  const int chosen = ChooseGame(folder, candidates, outcome, in_its_place);
  if (chosen < 0) return false;
  *game = Joined(folder, candidates[chosen].name);
  return true;
}

// The library beside the launcher, read before any game process exists:
// a refusal when it is missing or no DLL the game can load.
std::optional<Outcome> CheckTheLibrary(const std::wstring& library) {
  if (!FileThere(library)) return LibraryMissingOutcome(library);
  LibraryFacts facts;
  Handle file = OpenToRead(library);
  if (!file.h) {
    facts.check = LibraryCheck::Unreadable;
    facts.error = GetLastError();
    return LibraryUnusableOutcome(library, facts, win32::SystemText(facts.error));
  }
  facts = CheckLibrary(ReaderOf(file.h));
  if (facts.check != LibraryCheck::Fits) return LibraryUnusableOutcome(library, facts);
  return std::nullopt;
}

// The game as created: terminated unless released, so that no refusal
// leaves it behind, suspended or running.
struct Game {
  PROCESS_INFORMATION info = {};
  bool released = false;
  ~Game() {
    if (!info.hProcess) return;
    if (!released) {
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, 10000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
};

std::wstring SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  return win32::PathFromCall([get](wchar_t* buffer, DWORD size) { return get(buffer, size); });
}

// The first DLL that the game, or a DLL of its own folder that it loads,
// imports and that lies neither in the game's folder, nor in the system's
// folders, nor on PATH: where Windows looks for it. Empty when each is
// found (the cause then lies elsewhere).
std::wstring MissingDll(const std::wstring& game) {
  const std::wstring folder = FolderOf(game);
  const std::wstring system = SystemFolder(GetSystemDirectoryW);
  const std::wstring windows = SystemFolder(GetWindowsDirectoryW);
  // PATH alone: the launcher's own folder and its current one are not
  // where the game's loader looks.
  const std::wstring path = win32::EnvironmentVariable(L"PATH");
  std::vector<std::wstring> files = {game}, seen;
  for (size_t next = 0; next < files.size() && next < 64; ++next) {
    Handle file = OpenToRead(files[next]);
    if (!file.h) continue;
    const std::vector<std::string> names = ImportedDlls(ReaderOf(file.h));
    for (const std::string& narrow : names) {
      if (IsApiSet(narrow)) continue;
      const std::wstring name = text_encoding::CodePageToWide(narrow);
      bool known = false;
      for (const std::wstring& done : seen) known |= ascii_case::Equal(done, name);
      if (known) continue;
      seen.push_back(name);
      if (FileThere(Joined(folder, name))) {
        files.push_back(Joined(folder, name));
        continue;
      }
      if ((!system.empty() && FileThere(Joined(system, name))) ||
          (!windows.empty() && FileThere(Joined(windows, name))) ||
          (!path.empty() && SearchPathW(path.c_str(), name.c_str(), nullptr, 0, nullptr, nullptr)))
        continue;
      return name;
    }
  }
  return L"";
}

}  // namespace

std::optional<Outcome> PrepareLaunch(const std::wstring& command_line, GameToStart* start) {
  const std::wstring self = win32::ProgramPath();
  const std::wstring kit_folder = FolderOf(self);
  const std::string kit_folder_utf8 = text_encoding::WideToUtf8(kit_folder);
  // Under another program's name it stands in the game's place: the game's
  // arguments are all its own, and the game is the build beside it.
  const bool in_its_place = !UnderOwnName(NameOf(self));
  const GameCommand command =
      in_its_place ? StandInCommand(command_line) : SplitCommandLine(command_line);

  // The texts of a refusal come from the folder it concerns (the game's,
  // else the launcher's), named before a message is made; read only then.
  std::wstring game, folder = kit_folder;
  std::string folder_utf8 = kit_folder_utf8;
  Outcome outcome{};
  if (command.game.empty()) {
    UseTextsOf(kit_folder_utf8);
    if (!FindGame(kit_folder, std::wstring(NameOf(self)), in_its_place, &game, &outcome))
      return outcome;
  } else {
    // Relative to the current folder, where the player or Steam started us.
    game = FullPath(command.game);
    folder = FolderOf(game);
    folder_utf8 = text_encoding::WideToUtf8(folder);
    UseTextsOf(FolderThere(folder) ? folder_utf8 : kit_folder_utf8);
  }

  game_build::FileFacts facts;
  DWORD error = 0;
  if (!CheckProgram(game, &facts, &error)) {
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
    return missing ? GameMissingOutcome(game)
                   : GameUnreadableOutcome(game, win32::SystemText(error));
  }
  if (facts.check != game_build::FileCheck::Build) return NotTheGameOutcome(game, facts);

  // Only the copy beside the launcher, by its full path: never one found
  // through the DLL search path.
  const std::wstring library = Joined(kit_folder, text_encoding::Utf8ToWide(kit_files::kLibrary));
  if (std::optional<Outcome> refused = CheckTheLibrary(library)) return refused;

  *start = {game, folder, command.rest, library, SettingsFileIn(folder_utf8)};
  return std::nullopt;
}

LaunchResult StartPatched(const GameToStart& start) {
  auto refused = [](Outcome outcome) { return LaunchResult{std::move(outcome), 0}; };

  Game process;
  if (!CreateSuspended(start.game, GameCommandLine(start.game, start.rest), start.folder,
                       &process.info)) {
    const DWORD error = GetLastError();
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
  const window_settings::Size size = window_settings::Read(start.settings.c_str());
  const std::wstring wrong = CheckSites(process.info.hProcess, module, size.Width(), size.Height());
  if (!wrong.empty()) return refused(PatchNotTakenOutcome(start.library, wrong));

  if (ResumeThread(process.info.hThread) == static_cast<DWORD>(-1))
    return refused(Failed(Txt::StepResume));
  process.released = true;
  WaitForSingleObject(process.info.hProcess, INFINITE);
  LaunchResult result;
  GetExitCodeProcess(process.info.hProcess, &result.exit_code);
  return result;
}
