// The installer on the running process: real page protections, a real copy
// and the check that the sites lie in the game's own image.
#include "installer.h"
#include "routines.h"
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

constexpr PatchMemory kProcessMemory = {nullptr, Protect, Copy, Flush, InMainImage, Read32};

}  // namespace

PatchEnvironment ProcessEnvironment() {
  return {kProcessMemory, window_settings::kFile.c_str(),
          reinterpret_cast<uintptr_t>(&ScaledScreenToClient),
          reinterpret_cast<uintptr_t>(&ScaledWindowProc), Pin};
}
