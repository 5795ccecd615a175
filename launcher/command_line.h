// The launcher's command line: the game's program first, then the game's
// own arguments, passed on exactly as written. Or the game's own arguments
// alone: when the launcher stands in the game's place, or when the first
// argument names no program.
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
// game's arguments survives. A first argument that names no program (its
// name does not end in ".exe": "-w", "two words") names no game: then
// every argument is the game's, as Heroic's and Lutris' executable setting
// starts the launcher.
GameCommand SplitCommandLine(std::wstring_view raw);

// In the game's place: no game named, everything after the launcher's own
// name goes to the game as written (blanks in front of it left out).
GameCommand StandInCommand(std::wstring_view raw);

// The command line the game gets: its full path quoted, then `rest`.
std::wstring GameCommandLine(std::wstring_view path, std::wstring_view rest);
