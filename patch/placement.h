// Where the game's window goes: full screen with the picture's shape kept,
// or a window kept on its monitor's work area. Pure arithmetic on screen
// rectangles, no platform calls.
#pragma once

#include <cstdint>

#include "window_settings.h"

namespace placement {

// Screen coordinates, right and bottom exclusive, as the platform's RECT.
struct Rect {
  int32_t left, top, right, bottom;
  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// Sizes are the kit's one kind: the launcher offers what the library makes.
using window_settings::Size;

// The keys of [settings] that decide the window's place, read at load.
struct Mode {
  bool fullscreen = false;
  bool centre = false;
  bool lockmouse = false;
};
Mode ModeOf(const window_settings::Settings& settings);

// True when `inner` lies wholly within `outer`.
bool Contains(const Rect& outer, const Rect& inner);

// The picture in full screen: the configured size where it fits the
// monitor, else the largest 4:3 that does, in whole steps of 4 x 3 (every
// pixel of the game's 640 x 480 square). 0 x 0 (no full screen) for a
// configured size that is not a size, or a monitor without area.
Size FullScreenPicture(Size configured, const Rect& monitor);

// `size` centred on `area`; where it is larger than the area, its top-left
// corner stays on the area, so a window's caption is never out of reach.
Rect CentredOn(const Rect& area, Size size);

// A window's rectangle once the game first shows it: moved wholly onto the
// work area, centred, where it is not wholly on it already; always centred
// with `centre`.
Rect WindowPlace(const Rect& window, const Rect& work, bool centre);

// What the library makes of the window when the game first shows it.
struct Arrangement {
  bool fullscreen = false;  // the picture fills `rect`, the backdrop `monitor`
  Rect rect{};              // the window's rectangle
  Rect monitor{};
  Rect window{};  // the window's rectangle as without full screen
  // No full screen after all (the platform made no backdrop): the window
  // as it would be without the key.
  Arrangement WithoutFullScreen() const { return {false, window, monitor, window}; }
};
// `window` is the rectangle the game shows its window at, `monitor` and
// `work` those of the monitor it opens on, `configured` the size of
// [settings]. Full screen without a picture falls back to a window.
Arrangement Arrange(const Mode& mode, const Rect& window, const Rect& monitor, const Rect& work,
                    Size configured);

}  // namespace placement
