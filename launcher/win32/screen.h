// Where the game's window can go: the monitor the player started the
// launcher on, in the game's pixels (Win32).
#pragma once

#include "window_size.h"

// The monitor under the pointer, whole and its work area, in the pixels of
// the game, which is not DPI-aware.
Screen ScreenForTheGame();
