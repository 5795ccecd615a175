// The game's search on the running system: the programs of a folder,
// checked one by one, then chosen among as game_choice.cpp decides.
#include "game_choice.h"

#include <windows.h>

#include "ascii_case.h"
#include "file_names.h"
#include "kit_files.h"
#include "paths.h"
#include "pe_file.h"
#include "text_encoding.h"
#include "win32_helpers.h"

using paths::Joined;

bool CheckProgram(const std::wstring& path, game_build::FileFacts* facts, unsigned long* error) {
  win32::Handle file = win32::OpenToRead(path);
  if (!file.h) {
    *error = GetLastError();
    return false;
  }
  *facts = game_build::CheckFile(win32::ReaderOf(file.h));
  return true;
}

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
      unsigned long error = 0;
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
