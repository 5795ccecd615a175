// Where the game's window can go: the work area of the monitor the player
// started the launcher on, in the game's pixels (Win32).
#pragma once

#include "window_size.h"

// The work area of the monitor under the pointer, in the pixels of the
// game, which is not DPI-aware.
WindowSize WorkAreaForTheGame();
