/*
 * Finds the editor in a folder and starts it there, giving back either a running process or a null
 * handle with the reason already put into words.
 */
#include "editor_start.h"

#include "file_names.h"
#include "launcher_texts.h"
#include "outcome.h"
#include "paths.h"
#include "text_encoding.h"
#include "win32_helpers.h"

std::wstring EditorIn(const std::wstring& folder) {
  const std::wstring path = EditorFileIn(folder);
  return win32::FileThere(path) ? path : std::wstring();
}

HANDLE StartEditor(const std::wstring& path, const std::wstring& folder, std::wstring* refused,
                   bool* again) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line it is given, so the line is built anew on each
  // call.
  const auto create = [&] {
    // By its full path, never searched for; quoted, since the path may hold
    // spaces.
    std::wstring line = L"\"" + path + L"\"";
    return CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &info);
  };
  if (!win32::StartProcess(create, again)) {
    // Read before the texts are made, since the calls that make them may change the last error.
    const DWORD error = GetLastError();
    *refused = EditorNotStartedText(path, error, win32::SystemText(error));
    return nullptr;
  }
  // Only the process handle goes back; the caller has to close it.
  CloseHandle(info.hThread);
  return info.hProcess;
}
