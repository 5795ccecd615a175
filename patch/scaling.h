// Mouse positions of the resized window, brought back into the game's
// fixed 640 x 480 space. Pure arithmetic, no platform calls.
#pragma once

#include <cstdint>

#include "window_settings.h"

using window_settings::kGameHeight;
using window_settings::kGameWidth;

// First and last message whose lParam carries a client position:
// mouse move through the middle button's double click. The wheel (0x20A)
// carries a screen position and is left alone.
constexpr uint32_t kFirstMouseMessage = 0x200;
constexpr uint32_t kLastMouseMessage = 0x209;

constexpr bool IsClientMouseMessage(uint32_t message) {
  return message >= kFirstMouseMessage && message <= kLastMouseMessage;
}

// The position packed in a mouse message's lParam (x low, y high), scaled
// from a client area of clientWidth x clientHeight. An empty client area
// (a minimized window) leaves the position as it is.
//
// The window procedure passes the client size of the moment: its messages
// are all of the game's one window, whose picture fills the client area
// whatever size the player gives it, so the live size is the true scale.
uint32_t ScaleMousePosition(uint32_t position, int32_t clientWidth, int32_t clientHeight);

// A client point scaled by the configured window size, truncating toward
// zero. A configured size of 0 leaves the point as it is.
//
// ScreenToClient passes the configured size instead: site 5, its import entry, turns
// every call of the game into ours, whichever window it names, so the
// window's own client size is no measure; the configured one is the size
// the game made its window at, and costs no call per point.
void ScaleClientPoint(int32_t* x, int32_t* y, int32_t configuredWidth, int32_t configuredHeight);
