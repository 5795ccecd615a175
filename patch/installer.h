// Load-time installer: reads the wanted window size and writes it, and the
// addresses of the two replacement routines, into fixed sites of the game.
// Memory access goes through PatchMemory so the order of protection changes
// and copies can be checked without a game.
#pragma once

#include "game_build.h"
#include "placement.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
using WindowProcedure = WNDPROC;
#else
using WindowProcedure = intptr_t (*)(void* window, unsigned message, uintptr_t wParam,
                                     intptr_t lParam);
#endif

// Set once at load, only read afterwards.
extern int32_t ConfiguredWidth;
extern int32_t ConfiguredHeight;
extern WindowProcedure HostWindowProc;
// fullscreen, centre and lockmouse of [settings].
extern placement::Mode WindowMode;

constexpr uint32_t kPageExecuteReadWrite = 0x40;
constexpr uint32_t kProcessAttach = 1;

#ifdef _WIN32
static_assert(kPageExecuteReadWrite == PAGE_EXECUTE_READWRITE);
static_assert(kProcessAttach == DLL_PROCESS_ATTACH);
#endif

struct PatchMemory {
  void* context;
  // Gives every page of the range `protection`; the range's previous
  // protection goes to *previous. False when the platform refuses.
  bool (*protect)(void* context, void* address, uint32_t count, uint32_t protection,
                  uint32_t* previous);
  void (*copy)(void* context, void* destination, const void* source, uint32_t count);
  // Drops stale instructions of a range just written (the sites lie in code).
  void (*flush)(void* context, const void* address, uint32_t count);
  // True when the whole range lies in committed memory of the process's
  // main program image, i.e. the game's code or import table.
  bool (*in_main_image)(void* context, uintptr_t address, uint32_t count);
  // Reads 4 bytes of the game's image; false when they cannot be read.
  bool (*read32)(void* context, uintptr_t address, uint32_t* value);
};

struct PatchEnvironment {
  PatchMemory memory;
  const char* settings_path;
  uintptr_t scaled_screen_to_client;
  uintptr_t scaled_window_proc;
  // Keeps the library loaded until the process ends: once patched, the game
  // calls into it for as long as it runs.
  void (*pin)(void* context);
  // Asks the system for per-monitor DPI awareness of the process, so that
  // the game's pixels are the monitor's; a refusal leaves it as it is.
  void (*become_dpi_aware)(void* context);
};

using game_build::kPatchTable;
using game_build::PatchSite;
using game_build::PatchValue;

void* PatchBytes(const PatchMemory& memory, void* destination, const void* source, uint32_t count);

// Writes nothing unless every site lies in the game's image, site 6 holds the
// address of the build's window procedure, every site can be made writable
// and both routine addresses fit the 4-byte sites: in any other program,
// another build of the game, or where a security tool refuses to make the
// game's code writable, the host runs as it would without the library.
// Where it writes, it first makes the process DPI-aware unless qv4.ini says
// "dpiaware=0": at load, before the game has run, so before its window.
void ApplyPatches(const PatchEnvironment& environment);

// The load-time entry's work; true for every reason.
bool HandleLoaderNotification(uint32_t reason, const PatchEnvironment& environment);

#ifdef _WIN32
// The running process, with window_settings::kFile.
PatchEnvironment ProcessEnvironment();
#endif
