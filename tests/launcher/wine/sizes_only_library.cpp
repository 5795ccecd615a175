// A library under the patch library's name that writes the game's four
// sizes as qv4.ini asks and leads site 5 into itself, but leaves site 6 as the
// game holds it: the game's own window procedure, in the game's own image.
// Every mouse site leads into a loaded image, yet not into this library: the
// launcher must refuse it and name site 6.
#include <windows.h>

#include <cstdint>

#include "game_build.h"
#include "window_settings.h"

namespace {

BOOL WINAPI OwnScreenToClient(HWND, POINT*) { return TRUE; }

void WriteSite(uint32_t address, uint32_t value) {
  void* at = reinterpret_cast<void*>(uintptr_t{address});
  DWORD old = 0;
  if (!VirtualProtect(at, 4, PAGE_EXECUTE_READWRITE, &old)) return;
  *static_cast<volatile uint32_t*>(at) = value;
  VirtualProtect(at, 4, old, &old);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const window_settings::Size size = window_settings::Read(window_settings::kFile.c_str());
  for (const game_build::PatchSite& site : game_build::kPatchTable) {
    switch (site.value) {
      case game_build::PatchValue::Width:
        WriteSite(site.address, static_cast<uint32_t>(size.Width()));
        break;
      case game_build::PatchValue::Height:
        WriteSite(site.address, static_cast<uint32_t>(size.Height()));
        break;
      case game_build::PatchValue::ScaledScreenToClient:
        WriteSite(site.address,
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&OwnScreenToClient)));
        break;
      case game_build::PatchValue::ScaledWindowProc:
        break;  // as the game holds it
    }
  }
  return TRUE;
}
