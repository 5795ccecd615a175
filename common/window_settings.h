// The size of the game's window as qv4.ini sets it: where it is kept, what
// it is without one, and how it is read. The patch library, the launcher's
// read-back and its size window all go through here, so they agree by
// construction. Constants and one allocation-free read: fit for the
// library's load-time entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit_files.h"

namespace window_settings {

// A path that is a constant, without allocation.
template <size_t N>
struct FixedPath {
  char text[N];
  constexpr const char* c_str() const { return text; }
};

// ".\\" and the settings file's name: the file in the current folder.
constexpr auto InCurrentFolder() {
  FixedPath<sizeof kit_files::kSettings + 2> path{};
  path.text[0] = '.';
  path.text[1] = '\\';
  for (size_t i = 0; i < sizeof kit_files::kSettings; ++i)
    path.text[i + 2] = kit_files::kSettings[i];
  return path;
}

// The library's: the file in the game's current folder, which the launcher
// makes the game's own folder.
constexpr auto kFile = InCurrentFolder();

constexpr char kSection[] = "settings";
constexpr char kWidthKey[] = "width";
constexpr char kHeightKey[] = "height";
// The window's mode, read once with the size: 1 (any number but 0) turns
// each on. Without them the game gets a plain window of the size above.
constexpr char kFullscreenKey[] = "fullscreen";
constexpr char kCentreKey[] = "centre";
constexpr char kLockMouseKey[] = "lockmouse";
// The launcher's alone: show the size window on every start.
constexpr char kAskSizeKey[] = "asksize";
// 0 leaves the game as Windows starts it, not DPI-aware: Windows then draws
// it at 96 dpi and stretches it by the display's scaling. Any other value,
// or none, makes it per-monitor aware: its pixels are the monitor's.
constexpr char kDpiAwareKey[] = "dpiaware";

// What the library gives the game where the file sets no size.
constexpr int32_t kDefaultWidth = 1024;
constexpr int32_t kDefaultHeight = 768;
// The game's own window, and the space its mouse positions are in.
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;

// A width and a height in pixels: a window's, a monitor's, a picture's.
struct Size {
  int32_t width = 0, height = 0;
  constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

// How many whole steps of 4 x 3 fit `width` x `height`: the largest 4:3
// picture in which every pixel of the game's 640 x 480 stays square. The
// size window offers it and the library shrinks to it, so they agree.
constexpr int32_t FourByThreeSteps(int32_t width, int32_t height) {
  const int32_t steps = width / 4 < height / 3 ? width / 4 : height / 3;
  return steps > 0 ? steps : 0;
}
// That picture within `area`; 0 x 0 for an area under 4 x 3.
constexpr Size LargestFourByThree(Size area) {
  const int32_t steps = FourByThreeSteps(area.width, area.height);
  return {steps * 4, steps * 3};
}

// One key: set when it is there and its value is a number by the rule of
// ini::NumberOfValue.
struct Key {
  bool set = false;
  int32_t value = 0;  // 0 when not set
  int32_t Or(int32_t fallback) const { return set ? value : fallback; }
};

// The two keys of the size, as the file sets them.
struct SizeKeys {
  Key width, height;
  // The size the library gives the game.
  int32_t Width() const { return width.Or(kDefaultWidth); }
  int32_t Height() const { return height.Or(kDefaultHeight); }
  // Neither key set: the game has not been given a size yet.
  bool Unset() const { return !width.set && !height.set; }
};

// The size and the keys of the window's mode.
struct Settings : SizeKeys {
  Key fullscreen, centre, lockmouse, asksize, dpiaware;
  bool Fullscreen() const { return fullscreen.Or(0) != 0; }
  bool Centre() const { return centre.Or(0) != 0; }
  // On in full screen, off in a window, unless the key says otherwise.
  bool LockMouseIn(bool full_screen) const {
    return lockmouse.set ? lockmouse.value != 0 : full_screen;
  }
  bool LockMouse() const { return LockMouseIn(Fullscreen()); }
  bool AskSize() const { return asksize.Or(0) != 0; }
  bool DpiAware() const { return dpiaware.Or(1) != 0; }
};

// Every key above of `path` (kFile for the running game), the file read
// once. A missing file or section sets none.
Settings Read(const char* path);

}  // namespace window_settings
