// Starts the game with qv4_patch.dll in it, on the running system.
#pragma once

#include "outcome.h"

#include <optional>
#include <string>

struct LaunchResult {
  std::optional<Outcome> refused;  // empty: the game ran
  unsigned long exit_code = 0;     // the game's, when it ran
};

// `command_line` is the launcher's own, as Windows gave it. Every refusal
// leaves no game process behind.
LaunchResult Launch(const std::wstring& command_line);
