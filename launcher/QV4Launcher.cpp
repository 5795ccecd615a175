// Program entry of the launcher: starts the game with qv4_patch.dll loaded
// and ends with the game's exit code, or says why it did not start it.
// Before the first start (qv4.ini sets no size), or with Shift held, it
// asks for the size of the game's window.
#include <windows.h>

#include <string>

#include "launch.h"
#include "size_form.h"
#include "win32/win32_backend.h"
#include "window_size.h"

namespace {

// The player closed the size window without starting the game.
constexpr int kCancelled = 111;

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

std::string Narrow(const std::wstring& text) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), bytes,
                      nullptr, nullptr);
  return narrow;
}

// The work area of the monitor under the pointer (where the player started
// the launcher), in the pixels of the game, which is not DPI-aware.
WindowSize WorkAreaForTheGame() {
  POINT at = {};
  GetCursorPos(&at);
  HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  UINT dpi = 0, ignored = 0;
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    if (auto get = reinterpret_cast<DpiForMonitor>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor"))))
      if (get(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpi, &ignored) != S_OK) dpi = 0;
  if (!dpi) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  if (!dpi) dpi = 96;
  const RECT& work = info.rcWork;
  return {MulDiv(work.right - work.left, 96, static_cast<int>(dpi)),
          MulDiv(work.bottom - work.top, 96, static_cast<int>(dpi))};
}

// Shows the size window; true when the player chose Start.
bool ChooseSize(const GameToStart& start, const SettingsSize& now) {
  SizeSetup = {WorkAreaForTheGame(), now, ".\\qv4.ini", Narrow(start.folder + L"\\qv4.ini")};
  bool started = false;
  Win32Backend backend("QV4 Launcher Application");
  TApplication application;
  TSizeForm* form = nullptr;
  Application->Initialize();
  Application->CreateForm(form);
  Application->Run();
  started = form->Started();
  return started;
}

// Whether Shift is down now. Under Wine, user32's first call opens the
// display, which would cost every start that goes straight to the game a
// noticeable pause; Wine's own win32u answers the same from the key state
// Wine keeps, at once. Windows itself gets the documented call.
bool ShiftHeld() {
  using KeyState = SHORT(WINAPI*)(int);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll && GetProcAddress(ntdll, "wine_get_version"))
    if (HMODULE win32u = LoadLibraryExW(L"win32u.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
      if (auto state = reinterpret_cast<KeyState>(
              reinterpret_cast<void*>(GetProcAddress(win32u, "NtUserGetAsyncKeyState"))))
        return (state(VK_SHIFT) & 0x8000) != 0;
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  GameToStart start;
  std::optional<Outcome> refused = PrepareLaunch(GetCommandLineW(), &start);
  LaunchResult result;
  if (!refused) {
    const SettingsSize now = ReadSettingsSize(".\\qv4.ini");
    if ((now.Unset() || ShiftHeld()) && !ChooseSize(start, now)) return kCancelled;
    result = StartPatched(start);
    refused = result.refused;
  }
  if (!refused) return static_cast<int>(result.exit_code);
  // The game is gone by now: the box never waits beside a suspended game.
  ToStandardError(refused->message);
  MessageBoxW(nullptr, refused->message.c_str(), L"QV4 Launcher",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return static_cast<int>(refused->refusal);
}
