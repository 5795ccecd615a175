// The steps that bring the library into the game, started suspended, and
// the check that it took: the launcher's, and what its benchmark times.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "launcher_texts.h"
#include "outcome.h"

// The step that failed, with the last Windows error.
Outcome LastErrorOutcome(Txt step);

// Creates the game suspended, in `folder`, with `line` as its command
// line and what the launcher was started with (a shortcut's "Run:
// Maximized", its title); the launcher's standard handles and no other
// handle of its own are passed on. False, with the last Windows error set,
// when Windows does not start it. A start that Wine refuses in passing is
// made again (win32::StartProcess); *again says so.
bool CreateSuspended(const std::wstring& game, const std::wstring& line, const std::wstring& folder,
                     PROCESS_INFORMATION* info, bool* again);

// Loads the library into the suspended game from a thread of its own; the
// game's main thread has not run any of the game's code yet. False, with
// *outcome, when the thread could not be run; otherwise *module is the
// module's base (its low 32 bits, all a 4-byte site can hold anyway), 0 when
// the load failed.
bool LoadInto(HANDLE process, const std::wstring& library, uint32_t* module, Outcome* outcome);

// What the read-back saw, for the start log.
struct SitesSeen {
  std::vector<uint32_t> values;  // in the sites' order, as far as they could be read
  std::wstring detail;           // the first site that differs, its address, what it holds
};

// Reads the six sites back: empty when the patch took (the size in sites 1
// to 4, sites 5 and 6 leading into the library loaded at `module`), else
// what differs first, in the player's words; `seen` (when given) gets the
// values and which site differs.
std::wstring CheckSites(HANDLE process, uint32_t module, int32_t width, int32_t height,
                        SitesSeen* seen = nullptr);
