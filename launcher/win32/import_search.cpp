// Why a game ended in Windows' loader: the DLL it imports that is nowhere
// the loader looks.
#include "imports.h"

#include <windows.h>

#include "ascii_case.h"
#include "paths.h"
#include "pe_file.h"
#include "text_encoding.h"
#include "win32_helpers.h"

using paths::Joined;

namespace {

std::wstring SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  return win32::PathFromCall([get](wchar_t* buffer, DWORD size) { return get(buffer, size); });
}

// How many files the search opens at most: the game and the DLLs of its
// folder it needs are far fewer; the bound keeps a folder of thousands of
// DLLs from holding up the box.
constexpr size_t kMostFilesSearched = 64;

}  // namespace

std::wstring MissingDll(const std::wstring& game) {
  const std::wstring folder = paths::FolderOf(game);
  const std::wstring system = SystemFolder(GetSystemDirectoryW);
  const std::wstring windows = SystemFolder(GetWindowsDirectoryW);
  // PATH alone: the launcher's own folder and its current one are not
  // where the game's loader looks.
  const std::wstring path = win32::EnvironmentVariable(L"PATH");
  std::vector<std::wstring> files = {game}, seen;
  for (size_t next = 0; next < files.size() && next < kMostFilesSearched; ++next) {
    win32::Handle file = win32::OpenToRead(files[next]);
    if (!file.h) continue;
    const std::vector<std::string> names = ImportedDlls(win32::ReaderOf(file.h));
    for (const std::string& narrow : names) {
      if (IsApiSet(narrow)) continue;
      const std::wstring name = text_encoding::CodePageToWide(narrow);
      bool known = false;
      for (const std::wstring& done : seen) known |= ascii_case::Equal(done, name);
      if (known) continue;
      seen.push_back(name);
      if (win32::FileThere(Joined(folder, name))) {
        files.push_back(Joined(folder, name));
        continue;
      }
      if ((!system.empty() && win32::FileThere(Joined(system, name))) ||
          (!windows.empty() && win32::FileThere(Joined(windows, name))) ||
          (!path.empty() && SearchPathW(path.c_str(), name.c_str(), nullptr, 0, nullptr, nullptr)))
        continue;
      return name;
    }
  }
  return L"";
}
