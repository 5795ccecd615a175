// Checks for the stand-in game hosts: plain Win32 programs without a test
// framework, so that their own code stays small and clear of the addresses
// the library patches.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "game_sites.h"

// The counter both check macros raise and Finish reads. A failed check adds one and lets the host
// run on, so one run can report several failures. Being inline, it is one variable however many
// sources include this header.
inline int g_failures = 0;
// What a failure message names besides the expressions.
inline char g_context[160] = "";

// A macro, so that the file, line and expression text printed are those of the caller. The
// do/while makes it one statement, usable in an unbraced if with an else.
#define CHECK(cond)                                                        \
  do {                                                                     \
    if (!(cond)) {                                                         \
      ++g_failures;                                                        \
      std::printf("%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                      \
  } while (0)

// Each side is evaluated once and widened to 64 bits, so mixed signedness compares by value: int
// -1 and uint32_t 0xFFFFFFFF (4294967295) differ.
#define CHECK_EQ(a, b)                                                                            \
  do {                                                                                            \
    long long check_a = static_cast<long long>(a), check_b = static_cast<long long>(b);           \
    if (check_a != check_b) {                                                                     \
      ++g_failures;                                                                               \
      std::printf("%s:%d: CHECK_EQ failed: %s == %s (%lld 0x%llx vs %lld 0x%llx) %s\n", __FILE__, \
                  __LINE__, #a, #b, check_a, check_a, check_b, check_b, g_context);               \
    }                                                                                             \
  } while (0)

using game_sites::kHeightSite, game_sites::kWidthSite, game_sites::kWidthSite2,
    game_sites::kHeightSite2, game_sites::kScreenToClientSite, game_sites::kWindowProcSite,
    game_sites::kHostWindowProc, game_sites::kSites;

inline uint32_t Read32(uintptr_t address) {
  // Volatile forces a real load at each call: the patch changes these bytes without the compiler
  // knowing. The address must be readable.
  return *reinterpret_cast<const volatile uint32_t*>(address);
}

inline MEMORY_BASIC_INFORMATION Query(uintptr_t address) {
  // Zeroed first: if VirtualQuery fails, State is 0 and not MEM_COMMIT, and Readable answers
  // false.
  MEMORY_BASIC_INFORMATION info = {};
  VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info);
  return info;
}

inline DWORD ProtectionOf(uintptr_t address) { return Query(address).Protect; }

inline bool Readable(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info = Query(address);
  // PAGE_GUARD is a flag added to an ordinary protection, so it is tested as a bit; a read there
  // would raise an exception.
  return info.State == MEM_COMMIT && !(info.Protect & (PAGE_NOACCESS | PAGE_GUARD));
}

inline HMODULE LoadPatchLibrary() {
  // Beside the host, as players put it in the game's folder.
  return LoadLibraryA("qv4_patch.dll");
}

// The result is meant as the exit code: 1 for one failure or for many.
inline int Finish(const char* name) {
  std::printf("%s: %s (%d failed checks)\n", name, g_failures ? "FAILED" : "passed", g_failures);
  return g_failures ? 1 : 0;
}
