#include "desktop_shift.h"

#include <windows.h>
#include <winternl.h>

#include <string>

#include "win32_helpers.h"

// Why not user32's GetAsyncKeyState: under Wine user32's start-up opens the
// display, which cost 40 ms of each start (a program that only read Shift:
// 90 ms from its start to its end through user32, 50 ms through the steps
// below, as much as a program that does nothing; wine64 8.0 on Xvfb, 15
// runs each). A start that goes straight to the game would pay that every
// time. Wine's win32u reads the key state without opening the display, but
// only for a process that belongs to a window station and a thread that has
// a desktop, which user32 would have set up; so the steps below set them up
// first, through Wine's own exports of win32u and ntdll.
namespace {

// ntddk.h's, which the programs' headers do not bring.
constexpr ACCESS_MASK kDirectoryQuery = 0x0001, kDirectoryTraverse = 0x0002;
// With all the rights user32 asks for: it keeps what is set here, and the
// size window and the boxes are made on that desktop.
constexpr ACCESS_MASK kStationAccess = WINSTA_ALL_ACCESS;
constexpr ACCESS_MASK kDesktopAccess =
    DESKTOP_READOBJECTS | DESKTOP_CREATEWINDOW | DESKTOP_CREATEMENU | DESKTOP_HOOKCONTROL |
    DESKTOP_JOURNALRECORD | DESKTOP_JOURNALPLAYBACK | DESKTOP_ENUMERATE | DESKTOP_WRITEOBJECTS |
    DESKTOP_SWITCHDESKTOP;

using OpenDirectoryCall = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
using OpenStationCall = HANDLE(WINAPI*)(OBJECT_ATTRIBUTES*, ACCESS_MASK);
using OpenDesktopCall = HANDLE(WINAPI*)(OBJECT_ATTRIBUTES*, DWORD, ACCESS_MASK);
using JoinCall = BOOL(WINAPI*)(HANDLE);
using KeyStateCall = SHORT(WINAPI*)(int);

// "station\desktop" as the launcher was started with, or WinSta0\Default.
void StartedOn(std::wstring* station, std::wstring* desktop) {
  *station = L"WinSta0";
  *desktop = L"Default";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (!startup.lpDesktop || !*startup.lpDesktop) return;
  const std::wstring given = startup.lpDesktop;
  const size_t cut = given.find(L'\\');
  if (cut == std::wstring::npos) {
    *desktop = given;
  } else {
    *station = given.substr(0, cut);
    *desktop = given.substr(cut + 1);
  }
}

// Attributes naming `name` under `root`; `text` holds the name's counted form.
OBJECT_ATTRIBUTES Named(const std::wstring& name, HANDLE root, UNICODE_STRING* text) {
  text->Buffer = const_cast<wchar_t*>(name.c_str());
  text->Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text->MaximumLength = text->Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, text, OBJ_CASE_INSENSITIVE, root, nullptr);
  return attributes;
}

}  // namespace

bool JoinDesktopThenReadShift() {
  HMODULE win32u = LoadLibraryExW(L"win32u.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!win32u || !ntdll) return false;
  auto open_directory = win32::RoutineOf<OpenDirectoryCall>(ntdll, "NtOpenDirectoryObject");
  auto open_station = win32::RoutineOf<OpenStationCall>(win32u, "NtUserOpenWindowStation");
  auto set_station = win32::RoutineOf<JoinCall>(win32u, "NtUserSetProcessWindowStation");
  auto open_desktop = win32::RoutineOf<OpenDesktopCall>(win32u, "NtUserOpenDesktop");
  auto set_desktop = win32::RoutineOf<JoinCall>(win32u, "NtUserSetThreadDesktop");
  auto key_state = win32::RoutineOf<KeyStateCall>(win32u, "NtUserGetAsyncKeyState");
  if (!open_directory || !open_station || !set_station || !open_desktop || !set_desktop ||
      !key_state)
    return false;

  std::wstring station, desktop;
  StartedOn(&station, &desktop);
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const std::wstring stations =
      L"\\Sessions\\" + std::to_wstring(session) + L"\\Windows\\WindowStations";

  // The window station, in the session's folder of them.
  UNICODE_STRING text;
  OBJECT_ATTRIBUTES attributes = Named(stations, nullptr, &text);
  HANDLE folder = nullptr;
  if (open_directory(&folder, kDirectoryQuery | kDirectoryTraverse, &attributes) < 0) return false;
  attributes = Named(station, folder, &text);
  HANDLE joined_station = open_station(&attributes, kStationAccess);
  CloseHandle(folder);
  if (!joined_station || !set_station(joined_station)) return false;

  // The desktop, in that station.
  attributes = Named(desktop, joined_station, &text);
  HANDLE joined_desktop = open_desktop(&attributes, 0, kDesktopAccess);
  if (!joined_desktop || !set_desktop(joined_desktop)) return false;

  // Then the key.
  return (key_state(VK_SHIFT) & 0x8000) != 0;
}
