// A library under the patch library's name that writes five of the six
// sites as the real one does (the four sizes as qv4.ini asks, sites 5 and 6
// leading into routines of its own) and leaves one as the game holds it:
// the one whose number (1 to 6) stands in the file beside it named as it is
// plus ".site"; site 6 when there is no such file, so that every mouse site
// leads into a loaded image, yet not into this library. The launcher must
// refuse it and say what that site holds.
#include <windows.h>

#include <cstdint>

#include "game_build.h"
#include "window_settings.h"

namespace {

BOOL WINAPI OwnScreenToClient(HWND, POINT*) { return TRUE; }
LRESULT CALLBACK OwnWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

void WriteSite(uint32_t address, uint32_t value) {
  void* at = reinterpret_cast<void*>(uintptr_t{address});
  DWORD old = 0;
  if (!VirtualProtect(at, 4, PAGE_EXECUTE_READWRITE, &old)) return;
  *static_cast<volatile uint32_t*>(at) = value;
  VirtualProtect(at, 4, old, &old);
}

uint32_t Low32(const void* routine) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(routine));
}

// The number in "<this library>.site", 6 without one.
int SiteLeft(HINSTANCE self) {
  wchar_t path[MAX_PATH + 8];
  DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (!length || length >= MAX_PATH) return 6;
  lstrcpyW(path + length, L".site");
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 6;
  char digit = 0;
  DWORD got = 0;
  ReadFile(file, &digit, 1, &got, nullptr);
  CloseHandle(file);
  return got == 1 && digit >= '1' && digit <= '6' ? digit - '0' : 6;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const window_settings::SizeKeys size = window_settings::Read(window_settings::kFile.c_str());
  const int left = SiteLeft(self);
  int number = 0;
  for (const game_build::PatchSite& site : game_build::kPatchTable) {
    if (++number == left) continue;  // as the game holds it
    switch (site.value) {
      case game_build::PatchValue::Width:
        WriteSite(site.address, static_cast<uint32_t>(size.Width()));
        break;
      case game_build::PatchValue::Height:
        WriteSite(site.address, static_cast<uint32_t>(size.Height()));
        break;
      case game_build::PatchValue::ScaledScreenToClient:
        WriteSite(site.address, Low32(reinterpret_cast<const void*>(&OwnScreenToClient)));
        break;
      case game_build::PatchValue::ScaledWindowProc:
        WriteSite(site.address, Low32(reinterpret_cast<const void*>(&OwnWindowProc)));
        break;
    }
  }
  return TRUE;
}
