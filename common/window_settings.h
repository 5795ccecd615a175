// The size of the game's window as qv4.ini sets it: where it is kept, what
// it is without one, and how it is read. The patch library, the launcher's
// read-back and its size window all go through here, so they agree by
// construction. Constants and one allocation-free read: fit for the
// library's load-time entry.
#pragma once

#include <cstdint>

namespace window_settings {

constexpr char kFileName[] = "qv4.ini";
// The library's: the file in the game's current folder, which the launcher
// makes the game's own folder.
constexpr char kFile[] = ".\\qv4.ini";
constexpr char kSection[] = "settings";
constexpr char kWidthKey[] = "width";
constexpr char kHeightKey[] = "height";

// What the library gives the game where the file sets no size.
constexpr int32_t kDefaultWidth = 1024;
constexpr int32_t kDefaultHeight = 768;
// The game's own window, and the space its mouse positions are in.
constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;

// One key: set when it is there and its value is a number by the rule of
// ini::NumberOfValue.
struct Key {
  bool set = false;
  int32_t value = 0;  // 0 when not set
  int32_t Or(int32_t fallback) const { return set ? value : fallback; }
};

struct Size {
  Key width, height;
  // The size the library gives the game.
  int32_t Width() const { return width.Or(kDefaultWidth); }
  int32_t Height() const { return height.Or(kDefaultHeight); }
  // Neither key set: the game has not been given a size yet.
  bool Unset() const { return !width.set && !height.set; }
};

// Both keys of `path` (kFile for the running game), the file read once. A
// missing file or section sets neither.
Size Read(const char* path);

}  // namespace window_settings
