// The launcher's command line: the game's program first, then the game's
// own arguments, passed on exactly as written. Or, when the launcher stands
// in the game's place, the game's own arguments alone.
#pragma once

#include <string>
#include <string_view>

struct GameCommand {
  std::wstring game;  // empty: no argument, look for the game
  std::wstring rest;  // the raw text after the game's name
};

// `raw` is the whole command line as the process got it, its own program
// name first. The game's name follows the usual rules of quotes and
// backslashes; what comes after it is not parsed at all, so quoting the
// game's arguments survives.
GameCommand SplitCommandLine(std::wstring_view raw);

// In the game's place: no game named, everything after the launcher's own
// name goes to the game as written (blanks in front of it left out).
GameCommand StandInCommand(std::wstring_view raw);

// The command line the game gets: its full path quoted, then `rest`.
std::wstring GameCommandLine(std::wstring_view path, std::wstring_view rest);
