// One start of the launcher as its log records it: what the start found
// on its way, filled in as it goes, and the record made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"
#include "window_settings.h"
#include "window_size.h"

struct StartFacts {
  // The system's, found by the program.
  std::string kit_version, windows, wine, time;
  // How it was started: its own path, in the game's place or by its own
  // name, its command line after its name.
  std::wstring launcher, arguments;
  bool in_its_place = false;
  // The folder the log goes to (and the texts come from): the game's, else
  // the launcher's.
  std::wstring folder;
  std::wstring game, library;  // empty until found
  std::string game_check, library_check;
  std::optional<window_settings::Settings> settings;
  std::optional<Screen> screen;  // as the size window offered it, where it was shown
  std::vector<uint32_t> sites;   // as read back from the game
  // What went wrong on the way without ending the start (the key editor
  // that did not start, as its box said it; a start made again).
  std::vector<std::wstring> troubles;
  bool ran = false;  // the game was let run
  unsigned long exit_code = 0;
  uint64_t milliseconds = 0;  // how long it ran
};

// The trouble of a program (`who`: "game", "key editor") whose first start
// Wine refused in passing (win32::StartProcess).
inline std::wstring StartedAgainTrouble(const wchar_t* who) {
  return std::wstring(who) +
         L": the first start failed with error 1359 (internal error), so it was started again";
}

// The record of a start that ended with `refused` (none: the game ran, or
// the size window was closed when `cancelled`).
std::string StartRecord(const StartFacts& facts, const std::optional<Outcome>& refused,
                        bool cancelled);
