// When the launcher asks for the size of the game's window, which sizes it
// offers, which is chosen now, and what goes into qv4.ini when the player
// starts the game with one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "window_settings.h"

// The kit's one size: what the launcher offers is what the library makes.
using WindowSize = window_settings::Size;

// The monitor the game will open on, in the game's pixels: the whole of it,
// which full screen covers, and its work area, where a window goes. The
// library makes the game DPI-aware, and its pixels are the monitor's; with
// "dpiaware=0" they are the monitor's at 96 dpi, and above 100 % scaling
// Windows stretches them.
struct Screen {
  WindowSize monitor, work;
  // Divided by a display scaling above 100 %: no size is sharp.
  bool scaled = false;
};

// Besides a first start (qv4.ini sets no size), Shift held and "asksize"
// in qv4.ini, this environment variable asks for the size window: where
// Shift cannot reach the launcher (Steam's launch options "QV4_ASK_SIZE=1
// %command%", Lutris, Heroic), and in every way of starting it.
constexpr wchar_t kAskSizeVariable[] = L"QV4_ASK_SIZE";
// Whether the variable's value asks: any but none, "" and "0".
bool AsksForTheSize(const wchar_t* value);

// A whole multiple of the game's 640 x 480 keeps every pixel square: the
// multiple, or 0 for a size that is none.
int SharpFactor(WindowSize size);
// The largest whole multiple of the game's size within `monitor` (0 x 0 for
// a monitor smaller than the game); the largest 4:3 within it is
// window_settings::LargestFourByThree.
WindowSize LargestSharp(WindowSize monitor);

// A size and whether the game covers the monitor with it.
struct SizeMode {
  WindowSize size;
  bool fullscreen = false;
  bool operator==(const SizeMode& o) const { return size == o.size && fullscreen == o.fullscreen; }
};

struct SizeOption {
  SizeMode mode;
  bool largest = false;  // the largest window of the steps that fits the screen
  bool set_now = false;  // what is set now, which is none of the others
  bool scaled = false;   // Screen::scaled: marked sharp never
  std::string Label() const;
};

struct SizeOptions {
  // Full screen first (the largest 4:3, then the sharp one where it
  // differs and the screen is not scaled), then the windows by width, then height.
  std::vector<SizeOption> options;
  int selected = 0;  // what is set now
};

SizeOptions OfferSizes(Screen screen, SizeMode current);

// What the player starts the game with.
struct SizeChoice {
  SizeMode mode;
  bool lockmouse = false, asksize = false;
};
// The keys to write for `chosen`: only those whose meaning changes.
struct SizeWrite {
  bool width = false, height = false, fullscreen = false, lockmouse = false, asksize = false;
  bool Any() const { return width || height || fullscreen || lockmouse || asksize; }
};
SizeWrite WhatToWrite(const window_settings::Settings& now, const SizeChoice& chosen);
