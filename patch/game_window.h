// What the library does with the game's window beyond scaling the mouse:
// its place when the game first shows it, full screen with a backdrop, and
// the pointer held in the picture. Driven by the window's own messages, so
// none of it costs anything per mouse message.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

// The picture's size where full screen made it differ from the configured
// size (a monitor too small for it); 0 while it does not. ScreenToClient
// scales by it. Height is stored first and width read first, so a reader
// never sees a new width with a stale height.
extern std::atomic<int32_t> PictureWidth;
extern std::atomic<int32_t> PictureHeight;

// True for the messages GameWindowMessage acts on: the rest go straight to
// the game.
constexpr bool IsArrangingMessage(UINT message) {
  return message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED ||
         message == WM_STYLECHANGING || message == WM_ACTIVATE || message == WM_DESTROY;
}

// One of those messages, handed to the game's own procedure and acted on.
LRESULT GameWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
