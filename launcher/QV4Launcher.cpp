// Program entry of the launcher: starts the game with qv4_patch.dll loaded
// and ends with the game's exit code, or says why it did not start it.
// Before the first start (qv4.ini sets no size), or with Shift held, it
// asks for the size of the game's window.
#include <windows.h>
#include <winternl.h>

#include <string>

#include "file_io.h"
#include "launch.h"
#include "launcher_texts.h"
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
  const std::wstring line = Say(Txt::Title) + L": " + text + L"\r\n";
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
bool ChooseSize(const GameToStart& start, const window_settings::Size& now) {
  SizeSetup = {WorkAreaForTheGame(), now, start.settings, file_io::ShownPath(start.settings)};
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

// Under Wine: the key state that Wine keeps for the desktop, read through
// Wine's win32u without user32, whose first call opens the display and
// would cost every start that goes straight to the game a noticeable pause.
// A process that user32 has not set up belongs to no window station and no
// desktop, and win32u reads nothing there; so the launcher first joins the
// desktop it was started on (its STARTUPINFO's, else WinSta0\Default), as
// user32 would. False when any step fails.
bool WineShiftHeld() {
  HMODULE win32u = LoadLibraryExW(L"win32u.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!win32u || !ntdll) return false;
  auto find = [](HMODULE module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
  };
  using OpenDirectory = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
  using OpenStation = HANDLE(WINAPI*)(OBJECT_ATTRIBUTES*, ACCESS_MASK);
  using OpenDesktop = HANDLE(WINAPI*)(OBJECT_ATTRIBUTES*, DWORD, ACCESS_MASK);
  using Join = BOOL(WINAPI*)(HANDLE);
  using KeyState = SHORT(WINAPI*)(int);
  auto open_directory = reinterpret_cast<OpenDirectory>(find(ntdll, "NtOpenDirectoryObject"));
  auto open_station = reinterpret_cast<OpenStation>(find(win32u, "NtUserOpenWindowStation"));
  auto set_station = reinterpret_cast<Join>(find(win32u, "NtUserSetProcessWindowStation"));
  auto open_desktop = reinterpret_cast<OpenDesktop>(find(win32u, "NtUserOpenDesktop"));
  auto set_desktop = reinterpret_cast<Join>(find(win32u, "NtUserSetThreadDesktop"));
  auto key_state = reinterpret_cast<KeyState>(find(win32u, "NtUserGetAsyncKeyState"));
  if (!open_directory || !open_station || !set_station || !open_desktop || !set_desktop ||
      !key_state)
    return false;

  // "station\desktop" as the launcher was started with, or the default.
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  std::wstring station = L"WinSta0", desktop = L"Default";
  if (startup.lpDesktop && *startup.lpDesktop) {
    const std::wstring given = startup.lpDesktop;
    const size_t cut = given.find(L'\\');
    if (cut == std::wstring::npos) {
      desktop = given;
    } else {
      station = given.substr(0, cut);
      desktop = given.substr(cut + 1);
    }
  }
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const std::wstring stations =
      L"\\Sessions\\" + std::to_wstring(session) + L"\\Windows\\WindowStations";
  auto attributes = [](const std::wstring& name, HANDLE root, UNICODE_STRING* text) {
    text->Buffer = const_cast<wchar_t*>(name.c_str());
    text->Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text->MaximumLength = text->Length;
    OBJECT_ATTRIBUTES attr;
    InitializeObjectAttributes(&attr, text, OBJ_CASE_INSENSITIVE, root, nullptr);
    return attr;
  };
  UNICODE_STRING text;
  OBJECT_ATTRIBUTES attr = attributes(stations, nullptr, &text);
  HANDLE folder = nullptr;
  if (open_directory(&folder, 0x0003 /* DIRECTORY_QUERY | DIRECTORY_TRAVERSE */, &attr) < 0)
    return false;
  attr = attributes(station, folder, &text);
  // With all the rights user32 asks for: it keeps what is set here, and the
  // size window and the boxes are made on that desktop.
  HANDLE joined_station = open_station(&attr, 0x037F /* WINSTA_ALL_ACCESS */);
  CloseHandle(folder);
  if (!joined_station || !set_station(joined_station)) return false;
  attr = attributes(desktop, joined_station, &text);
  HANDLE joined_desktop = open_desktop(&attr, 0, 0x01FF /* DESKTOP_ALL_ACCESS */);
  if (!joined_desktop || !set_desktop(joined_desktop)) return false;
  return (key_state(VK_SHIFT) & 0x8000) != 0;
}

// Whether Shift is down now. Windows gets the documented call.
bool ShiftHeld() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll && GetProcAddress(ntdll, "wine_get_version")) return WineShiftHeld();
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Until PrepareLaunch names a folder, the English texts.
  GameToStart start;
  std::optional<Outcome> refused = PrepareLaunch(GetCommandLineW(), &start);
  LaunchResult result;
  if (!refused) {
    const window_settings::Size now = window_settings::Read(start.settings.c_str());
    if ((now.Unset() || ShiftHeld()) && !ChooseSize(start, now)) return kCancelled;
    result = StartPatched(start);
    refused = result.refused;
  }
  if (!refused) return static_cast<int>(result.exit_code);
  // The game is gone by now: the box never waits beside a suspended game.
  ToStandardError(refused->message);
  MessageBoxW(nullptr, refused->message.c_str(), Say(Txt::Title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return static_cast<int>(refused->refusal);
}
