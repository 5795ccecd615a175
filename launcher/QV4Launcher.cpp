// Program entry of the launcher: starts the game with qv4_patch.dll loaded
// and ends with the game's exit code, or says why it did not start it.
#include <windows.h>

#include <string>

#include "launch.h"

namespace {

// The same line on standard error, where there is one (a console, a
// redirection, Steam's or a script's log).
void ToStandardError(const std::wstring& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (!error || error == INVALID_HANDLE_VALUE) return;
  const std::wstring line = L"QV4 Launcher: " + text + L"\r\n";
  DWORD mode, written;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// user32 only when there is something to show: loading it (a display
// connection under Wine) would cost every start that goes straight to the
// game.
void ShowBox(const std::wstring& text) {
  using MessageBoxRoutine = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
  HMODULE user32 = LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!user32) user32 = LoadLibraryW(L"user32.dll");
  auto box = user32 ? reinterpret_cast<MessageBoxRoutine>(
                          reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxW")))
                    : nullptr;
  if (box) box(nullptr, text.c_str(), L"QV4 Launcher", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const LaunchResult result = Launch(GetCommandLineW());
  if (!result.refused) return static_cast<int>(result.exit_code);
  // The game is gone by now: the box never waits beside a suspended game.
  ToStandardError(result.refused->message);
  ShowBox(result.refused->message);
  return static_cast<int>(result.refused->refusal);
}
