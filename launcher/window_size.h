// Which window sizes the launcher offers, which is chosen now, and what
// goes into qv4.ini when the player starts the game with one.
#pragma once

#include <string>
#include <vector>

#include "window_settings.h"

struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize& o) const { return width == o.width && height == o.height; }
};

// The size the game gets without one in qv4.ini.
constexpr WindowSize kDefaultWindowSize = {window_settings::kDefaultWidth,
                                           window_settings::kDefaultHeight};

// What [settings] of the game's qv4.ini holds; a key that is missing or
// not a number reads as not set.
struct SettingsSize {
  bool has_width = false, has_height = false;
  int width = 0, height = 0;
  // The size the library gives the game from it.
  WindowSize Effective() const;
  bool Unset() const { return !has_width && !has_height; }
};

// Reads [settings] of the file at `path` as the library reads it.
SettingsSize ReadSettingsSize(const char* path);

struct SizeOption {
  WindowSize size;
  bool largest = false;  // the largest of the steps that fits the screen
  bool set_now = false;  // the size set now, which is none of the steps
  std::string Label() const;
};

struct SizeOptions {
  std::vector<SizeOption> options;  // by width, then height
  int selected = 0;                 // the size set now
};

// `work` is the work area of the monitor, in the game's pixels (the game
// is not DPI-aware: its pixels are the monitor's at 96 dpi).
SizeOptions OfferSizes(WindowSize work, WindowSize current);

// The keys to write for `chosen`: none when qv4.ini already gives it.
struct SizeWrite {
  bool width = false, height = false;
};
SizeWrite WhatToWrite(const SettingsSize& now, WindowSize chosen);
