// The installer on the running process: real page protections, a real copy
// and the check that the sites lie in the game's own image.
#include "installer.h"
#include "routines.h"
#include "win32_helpers.h"
#include "window_settings.h"

namespace {

bool Protect(void*, void* address, uint32_t count, uint32_t protection, uint32_t* previous) {
  DWORD old = 0;
  BOOL ok = VirtualProtect(address, count, protection, &old);
  *previous = old;
  return ok != FALSE;
}

// Through volatile, byte by byte: the destination is the game's code, and
// each store reaches it as written, none merged, widened or handed to a
// library routine by the optimiser.
void Copy(void*, void* destination, const void* source, uint32_t count) {
  volatile unsigned char* to = static_cast<unsigned char*>(destination);
  const unsigned char* from = static_cast<const unsigned char*>(source);
  for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}

void Flush(void*, const void* address, uint32_t count) {
  FlushInstructionCache(GetCurrentProcess(), address, count);
}

void Pin(void*) {
  HMODULE self;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&ScaledWindowProc), &self);
}

bool InMainImage(void*, uintptr_t address, uint32_t count) {
  const void* image = GetModuleHandleW(nullptr);
  uintptr_t end = address + count;
  for (uintptr_t at = address; at < end;) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != sizeof info)
      return false;
    if (info.State != MEM_COMMIT || info.Type != MEM_IMAGE || info.AllocationBase != image)
      return false;
    at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
  }
  return true;
}

bool Read32(void*, uintptr_t address, uint32_t* value) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) != sizeof info)
    return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  uintptr_t end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
  if (!(info.Protect & kReadable) || (info.Protect & PAGE_GUARD) || address + 4 > end) return false;
  *value = *reinterpret_cast<const volatile uint32_t*>(address);
  return true;
}

// Per-monitor aware with the best call the system has. The entry runs under
// the loader lock, where loading a library (shcore, for
// SetProcessDpiAwareness) can deadlock: so user32's calls, the user32 the
// library imports anyway, and shcore's only where it is loaded already.
// Windows 10 1703 on has the contexts; before it SetProcessDPIAware makes
// the game system-aware, which on one monitor is the same. A refusal means
// the awareness is set already (a manifest, a compatibility setting, Wine):
// it stays, and no weaker call follows.
void BecomeDpiAware(void*) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set = win32::RoutineOf<SetContext>(user32, "SetProcessDpiAwarenessContext")) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then without V2 (1703's
    // first builds refuse V2 as an invalid parameter).
    for (intptr_t context : {-4, -3}) {
      if (set(reinterpret_cast<HANDLE>(context))) return;
      if (GetLastError() == ERROR_ACCESS_DENIED) return;
    }
  }
  using SetAwareness = HRESULT(WINAPI*)(int);
  constexpr int kPerMonitorDpiAware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
  if (auto set = win32::RoutineOf<SetAwareness>(GetModuleHandleW(L"shcore.dll"),
                                                "SetProcessDpiAwareness")) {
    const HRESULT result = set(kPerMonitorDpiAware);
    if (result == S_OK || result == E_ACCESSDENIED) return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set = win32::RoutineOf<SetAware>(user32, "SetProcessDPIAware")) set();
}

constexpr PatchMemory kProcessMemory = {nullptr, Protect, Copy, Flush, InMainImage, Read32};

}  // namespace

PatchEnvironment ProcessEnvironment() {
  return {kProcessMemory,
          window_settings::kFile.c_str(),
          reinterpret_cast<uintptr_t>(&ScaledScreenToClient),
          reinterpret_cast<uintptr_t>(&ScaledWindowProc),
          Pin,
          BecomeDpiAware};
}
