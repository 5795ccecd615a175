// Load-time installer: reads the wanted window size and writes it, and the
// addresses of the two replacement routines, into fixed places of the game.
// Memory access goes through PatchMemory so the order of protection changes
// and copies can be checked without a game.
#pragma once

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

constexpr uint32_t kPageExecuteReadWrite = 0x40;
constexpr uint32_t kProcessAttach = 1;
constexpr uintptr_t kHostWindowProcAddress = 0x454340;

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
  // Drops stale instructions of a range just written (the rows lie in code).
  void (*flush)(void* context, const void* address, uint32_t count);
  // True when the whole range lies in committed memory of the process's
  // main program image, i.e. the game's code or import table.
  bool (*in_main_image)(void* context, uintptr_t address, uint32_t count);
};

struct PatchEnvironment {
  PatchMemory memory;
  const char* settings_path;
  uintptr_t scaled_screen_to_client;
  uintptr_t scaled_window_proc;
  // Keeps the library loaded until the process ends: once patched, the game
  // calls into it for as long as it runs.
  void (*pin)(void* context);
};

// What each row's 4 bytes are taken from.
enum class PatchValue : uint8_t { Height, Width, ScaledScreenToClient, ScaledWindowProc };

struct PatchSite {
  uintptr_t address;
  uint32_t count;
  PatchValue value;
};

// In the order they are written.
constexpr PatchSite kPatchTable[] = {
    {0x45749A, 4, PatchValue::Height},                // window height
    {0x45749F, 4, PatchValue::Width},                 // window width
    {0x457567, 4, PatchValue::Width},                 // window width, again
    {0x45757D, 4, PatchValue::Height},                // window height, again
    {0x4B9224, 4, PatchValue::ScaledScreenToClient},  // import slot of ScreenToClient
    {0x45733E, 4, PatchValue::ScaledWindowProc},      // the window class's procedure
};

void* PatchBytes(const PatchMemory& memory, void* destination, const void* source, uint32_t count);

// Writes nothing unless every row lies in the game's image, every row can be
// made writable and both routine addresses fit the 4-byte rows: in any other
// program, another build of the game, or where a security tool refuses to
// make the game's code writable, the host runs as it would without the
// library.
void ApplyPatches(const PatchEnvironment& environment);

// The load-time entry's work; true for every reason.
bool HandleLoaderNotification(uint32_t reason, const PatchEnvironment& environment);

#ifdef _WIN32
// The same on the running process, with ".\qv4.ini".
PatchEnvironment ProcessEnvironment();
void* PatchBytes(void* destination, const void* source, uint32_t count);
void ApplyPatches();
#endif
