// A stand-in for the game that never loads the patch library itself, as the
// real game does not. At the top of main it writes down what it finds:
// the six rows (patched already, or not), where rows 5 and 6 lead, its
// current folder, command line and arguments, and one variable of its
// environment; then it exits with the code it is given. Nothing here may
// run before main that could load anything.
//
// Environment: QV4_GAME_RECORD  file to write (nothing written without it)
//              QV4_GAME_EXIT    exit code (0 without it)
//              QV4_GAME_PROBE   copied into the record
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "game_build.h"

#ifndef QV4_NOT_AT_GAME_BASE
// Spans the six rows at the game's base; the rows are stamped into the
// file after linking (stamp_rows.py), as the build keeps them.
__attribute__((section(".game"), used, aligned(4096))) unsigned char GameImage[0xC0000] = {1};
#endif

namespace {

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

int main() {
  wchar_t value[4096];
  const int code = GetEnvironmentVariableW(L"QV4_GAME_EXIT", value, 4096) ? _wtoi(value) : 0;
  if (!GetEnvironmentVariableW(L"QV4_GAME_RECORD", value, 4096)) return code;

  uint32_t rows[6] = {};
#ifndef QV4_NOT_AT_GAME_BASE
  for (int i = 0; i < 6; ++i)
    rows[i] =
        *reinterpret_cast<const volatile uint32_t*>(uintptr_t{game_build::kPatchTable[i].address});
#endif
  FILE* out = _wfopen(value, L"wb");
  if (!out) return 99;
  std::fprintf(out, "rows=%u %u %u %u %#x %#x\n", rows[0], rows[1], rows[2], rows[3], rows[4],
               rows[5]);
  ModuleLine(out, L"row5", rows[4]);
  ModuleLine(out, L"row6", rows[5]);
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
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  std::fprintf(out, "show=%d\n",
               (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);
  std::fclose(out);
  return code;
}
