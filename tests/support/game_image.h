// The stand-in game's image: a program linked at 0x400000 with a section of
// 0xC0000 bytes spans the sites the library patches. PrepareGameImage sets
// them up as the game's loader leaves them: the window procedure at
// 0x454340 (a jump to the given one), ScreenToClient behind the import site,
// the original window size in the four size sites, code pages
// execute-read and the import page read-only.
#pragma once

#include "host_check.h"

#include <cstring>

__attribute__((section(".game"), used, aligned(4096))) inline unsigned char GameImage[0xC0000] = {
    1};

constexpr uintptr_t kCodePages = 0x454000, kCodeEnd = 0x458000, kImportPage = 0x4B9000;
// A 64-bit ScreenToClient lies above 4 GiB, out of reach of a 4-byte site:
// the site leads to a jump to it instead, within the game's code.
constexpr uintptr_t kScreenToClientJump = 0x454400;

inline void PutAbsoluteJump(uintptr_t at, const void* target) {
  uintptr_t to = reinterpret_cast<uintptr_t>(target);
#ifdef _WIN64
  unsigned char code[14] = {0xFF, 0x25, 0, 0, 0, 0};  // jmp [rip+0]; then the target
  std::memcpy(code + 6, &to, sizeof to);
#else
  unsigned char code[5] = {0xE9};  // jmp rel32
  uint32_t relative = static_cast<uint32_t>(to - (at + 5));
  std::memcpy(code + 1, &relative, 4);
#endif
  std::memcpy(reinterpret_cast<void*>(at), code, sizeof code);
}

inline void Put32(uintptr_t at, uint32_t value) {
  std::memcpy(reinterpret_cast<void*>(at), &value, 4);
}

// False when the section does not span the sites (no stand-in then).
// Another build keeps another value at site 6.
inline bool PrepareGameImage(WNDPROC game_window_proc, uint32_t site6 = kHostWindowProc) {
  uintptr_t image = reinterpret_cast<uintptr_t>(GameImage);
  if (image > kCodePages || image + sizeof GameImage < kImportPage + 0x1000) {
    std::printf("game section at %p does not span 0x454000..0x4BA000\n", GameImage);
    return false;
  }
  PutAbsoluteJump(kHostWindowProc, reinterpret_cast<const void*>(game_window_proc));
  PutAbsoluteJump(kScreenToClientJump, reinterpret_cast<const void*>(&ScreenToClient));
  Put32(kHeightSite, 480);
  Put32(kWidthSite, 640);
  Put32(kWidthSite2, 640);
  Put32(kHeightSite2, 480);
  Put32(kWindowProcSite, site6);
  Put32(kScreenToClientSite, kScreenToClientJump);
  DWORD old;
  VirtualProtect(reinterpret_cast<void*>(kCodePages), kCodeEnd - kCodePages, PAGE_EXECUTE_READ,
                 &old);
  VirtualProtect(reinterpret_cast<void*>(kImportPage), 0x1000, PAGE_READONLY, &old);
  FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(kCodePages),
                        kCodeEnd - kCodePages);
  return true;
}

// A routine address the game keeps in one of its 4-byte sites.
template <typename Routine>
Routine RoutineAt(uintptr_t site) {
  return reinterpret_cast<Routine>(static_cast<uintptr_t>(Read32(site)));
}
