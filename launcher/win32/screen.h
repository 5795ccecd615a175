// Where the game's window can go: the monitor the player started the
// launcher on, in the game's pixels (Win32).
#pragma once

#include "window_size.h"

// The monitor under the pointer, whole and its work area, in the pixels of
// the game: the monitor's own where the library makes the game DPI-aware
// (`dpi_aware`, qv4.ini's "dpiaware"), else the monitor's at 96 dpi, as
// Windows shows an unaware program, scaled where the monitor's DPI is more.
Screen ScreenForTheGame(bool dpi_aware);
