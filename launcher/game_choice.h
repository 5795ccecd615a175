// Which program of the launcher's folder is the game, when no argument
// names it: the one build among them, or a refusal that lists what was seen.
#pragma once

#include "game_file.h"
#include "outcome.h"

#include <string>
#include <vector>

// One program looked at in the launcher's folder.
struct Candidate {
  std::wstring name;
  game_build::FileFacts facts;
};

// Picks the one build among the programs of `folder`, or says why not.
// Returns the index into `candidates`, or -1 with *outcome set. A launcher
// `in_its_place` (under the game's name) gives the advice of that way.
int ChooseGame(const std::wstring& folder, const std::vector<Candidate>& candidates,
               Outcome* outcome, bool in_its_place = false);

#ifdef _WIN32
// Opens and checks a program file. False with *error (a Windows error code)
// when it cannot be opened.
bool CheckProgram(const std::wstring& path, game_build::FileFacts* facts, unsigned long* error);

// The one build among the programs in `folder`, leaving out the kit's own
// and `self` (the launcher's name). False with *outcome set when there is
// none or more than one.
bool FindGame(const std::wstring& folder, const std::wstring& self, bool in_its_place,
              std::wstring* game, Outcome* outcome);
#endif
