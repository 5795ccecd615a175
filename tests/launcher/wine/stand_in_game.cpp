// A stand-in for the game that never loads the patch library itself, as the
// real game does not. Its very first code, the program's entry point (before
// the C runtime starts), reads the six sites, as the game's own first code
// could; the loader's process-attach callback notes which thread ran it (the
// launcher's loading thread, while the game's main thread still waits). At
// the top of main it writes down what it finds: the six sites there and at its
// entry, where sites 5 and 6 lead, its current folder, command line and
// arguments, one variable of its environment and whether a handle of the
// launcher reached it; then it exits with the code it is given. Nothing here
// may run before main that could load anything.
//
// Environment: QV4_GAME_RECORD  file to write (nothing written without it)
//              QV4_GAME_EXIT    exit code (0 without it)
//              QV4_GAME_PROBE   copied into the record
//              QV4_GAME_HANDLE  a handle value of the launcher's (decimal):
//                               what a read through it gives, "-" when none
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "game_build.h"

#ifndef QV4_NOT_AT_GAME_BASE
// Spans the six sites at the game's base; the sites are stamped into the
// file after linking (stamp_sites.py), as the build keeps them.
__attribute__((section(".game"), used, aligned(4096))) unsigned char GameImage[0xC0000] = {1};
#endif

#ifdef QV4_NEEDS_DEPENDENCY
// A DLL of its own, which the test leaves out: the game ends in the loader.
extern "C" __declspec(dllimport) int QV4GameDependency();
#endif
#ifdef QV4_NEEDS_PATH_DEPENDENCY
// Imported first: a DLL that lies only on PATH.
extern "C" __declspec(dllimport) int QV4PathDependency();
#endif

namespace {

// What the entry point and the loader's callback saw.
uint32_t EntrySites[6];
DWORD EntryThread, AttachThread;

void ReadSites(uint32_t* sites) {
#ifndef QV4_NOT_AT_GAME_BASE
  for (int i = 0; i < 6; ++i)
    sites[i] =
        *reinterpret_cast<const volatile uint32_t*>(uintptr_t{game_build::kPatchTable[i].address});
#else
  (void)sites;
#endif
}

// Runs on the thread that brings the process up, before any entry point.
void NTAPI OnLoaderNotification(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) AttachThread = GetCurrentThreadId();
}

void Line(FILE* out, const wchar_t* key, const wchar_t* value) {
  char utf8[32768];
  int n = WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::fprintf(out, "%ls=%s\n", key, n ? utf8 : "");
}

// The file of the module that holds `address`, "-" when none does.
void ModuleLine(FILE* out, const wchar_t* key, uint32_t address) {
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH] = L"-";
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(uintptr_t{address}), &module))
    GetModuleFileNameW(module, path, MAX_PATH);
  Line(out, key, path);
}

}  // namespace

// The loader's TLS callback list of the C runtime (.CRT$XLA to .CRT$XLZ).
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK StandInTlsCallback =
    OnLoaderNotification;

// The program's entry point (linked with -e): the game's first code, before
// the C runtime's start-up.
extern "C" int mainCRTStartup();
extern "C" int GameEntry() {
  ReadSites(EntrySites);
  EntryThread = GetCurrentThreadId();
  // The record exists from here on: a game that should never have run
  // leaves it even when it is ended before main.
  wchar_t record[4096];
  if (GetEnvironmentVariableW(L"QV4_GAME_RECORD", record, 4096)) {
    HANDLE file = CreateFileW(record, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
      WriteFile(file, "ran=entry\n", 10, &written, nullptr);
      CloseHandle(file);
    }
  }
  return mainCRTStartup();
}

int main() {
  wchar_t value[4096];
  const int code = GetEnvironmentVariableW(L"QV4_GAME_EXIT", value, 4096) ? _wtoi(value) : 0;
  if (!GetEnvironmentVariableW(L"QV4_GAME_RECORD", value, 4096)) return code;

  uint32_t sites[6] = {};
  ReadSites(sites);
  FILE* out = _wfopen(value, L"wb");
  if (!out) return 99;
  std::fprintf(out, "sites=%u %u %u %u %#x %#x\n", sites[0], sites[1], sites[2], sites[3], sites[4],
               sites[5]);
  std::fprintf(out, "entry=%u %u %u %u %#x %#x\n", EntrySites[0], EntrySites[1], EntrySites[2],
               EntrySites[3], EntrySites[4], EntrySites[5]);
  // Which thread brought the process up: the game's own main thread means
  // it ran before the launcher had loaded anything into it.
  std::fprintf(out, "attach=%s\n",
               !AttachThread                 ? "none"
               : AttachThread == EntryThread ? "main thread"
                                             : "another thread");
  ModuleLine(out, L"site5", sites[4]);
  ModuleLine(out, L"site6", sites[5]);
  GetCurrentDirectoryW(4096, value);
  Line(out, L"cwd", value);
  Line(out, L"cmdline", GetCommandLineW());
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "arg%d", i);
    wchar_t wide[16];
    MultiByteToWideChar(CP_ACP, 0, key, -1, wide, 16);
    Line(out, wide, argv[i]);
  }
  Line(out, L"probe", GetEnvironmentVariableW(L"QV4_GAME_PROBE", value, 4096) ? value : L"-");
  // A handle the launcher holds: none may reach the game.
  std::string through = "-";
  if (GetEnvironmentVariableW(L"QV4_GAME_HANDLE", value, 4096)) {
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(_wtoi64(value)));
    char bytes[64] = {};
    DWORD got = 0;
    OVERLAPPED at = {};
    if (ReadFile(handle, bytes, sizeof bytes - 1, &got, &at) && got) through.assign(bytes, got);
  }
  std::fprintf(out, "handle=%s\n", through.c_str());
#ifdef QV4_NEEDS_DEPENDENCY
  std::fprintf(out, "dependency=%d\n", QV4GameDependency());
#endif
#ifdef QV4_NEEDS_PATH_DEPENDENCY
  std::fprintf(out, "path dependency=%d\n", QV4PathDependency());
#endif
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  std::fprintf(out, "show=%d\n",
               (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);
  std::fclose(out);
  return code;
}
