// When the launcher asks for the size of the game's window, which sizes it
// offers, which is chosen now, and what goes into qv4.ini when the player
// starts the game with one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window_settings.h"

struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize& o) const { return width == o.width && height == o.height; }
};

// Besides a first start (qv4.ini sets no size) and Shift held, this
// environment variable asks for the size window: where Shift cannot reach
// the launcher (Steam's launch options "QV4_ASK_SIZE=1 %command%", Lutris,
// Heroic), and in every way of starting it.
constexpr wchar_t kAskSizeVariable[] = L"QV4_ASK_SIZE";
// Whether the variable's value asks: any but none, "" and "0".
bool AsksForTheSize(const wchar_t* value);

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
SizeWrite WhatToWrite(const window_settings::Size& now, WindowSize chosen);
