/*
 * Looks for the key editor in a folder and starts it with that folder as its current one; an empty
 * path from the lookup means there is no editor to offer.
 */
#include "editor_start.h"

#include "kit_files.h"
#include "launcher_texts.h"
#include "outcome.h"
#include "paths.h"
#include "text_encoding.h"
#include "win32_helpers.h"

std::wstring EditorIn(const std::wstring& folder) {
  const std::wstring path = paths::Joined(folder, text_encoding::Utf8ToWide(kit_files::kEditor));
  return win32::FileThere(path) ? path : std::wstring();
}

HANDLE StartEditor(const std::wstring& path, const std::wstring& folder, std::wstring* refused) {
  // By its full path, never searched for; quoted, since the path may hold
  // spaces.
  std::wstring line = L"\"" + path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &info)) {
    // Taken first, before the calls that build the text can change the thread's last error.
    const DWORD error = GetLastError();
    *refused = EditorNotStartedText(path, error, win32::SystemText(error));
    return nullptr;
  }
  // Only the process handle is passed on, and the caller must close it.
  CloseHandle(info.hThread);
  return info.hProcess;
}
