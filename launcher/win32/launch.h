// Starts the game with the patch library in it, on the running system.
#pragma once

#include "outcome.h"
#include "start_record.h"

#include <optional>
#include <string>

struct LaunchResult {
  std::optional<Outcome> refused;  // empty: the game ran
  unsigned long exit_code = 0;     // the game's, when it ran
};

// The game to start, found and checked, and the library beside the launcher.
struct GameToStart {
  std::wstring game, folder, rest, library;
  std::string settings;  // qv4.ini in the game's folder (UTF-8, as file paths are)
};

// `command_line` is the launcher's own, as Windows gave it. Finds the game,
// checks its file and the library's; nothing is started yet, so a refusal
// here leaves no game process ever made. The launcher's texts
// come from the folder it concerns from now on: the game's, else the
// launcher's. The current folder stays as it is. *seen gets what it found,
// for the start log.
std::optional<Outcome> PrepareLaunch(const std::wstring& command_line, GameToStart* start,
                                     StartFacts* seen);

// Starts the game suspended, loads the library, checks the sites, lets the
// game run and waits for it. Every refusal leaves no game process behind.
LaunchResult StartPatched(const GameToStart& start, StartFacts* seen);
