#include "routines.h"

#include "game_window.h"
#include "installer.h"
#include "scaling.h"

static_assert(kFirstMouseMessage == WM_MOUSEFIRST && kFirstMouseMessage == WM_MOUSEMOVE);
static_assert(kLastMouseMessage == WM_MBUTTONDBLCLK);
static_assert(kLastMouseMessage + 1 == WM_MOUSEWHEEL);

LRESULT CALLBACK ScaledWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsClientMouseMessage(message)) {
    // Fetched for every message, so a resize takes effect with the next one.
    // Without a rectangle the position goes on as it came.
    RECT client;
    if (GetClientRect(window, &client)) {
      uint32_t position = ScaleMousePosition(
          static_cast<uint32_t>(lParam), client.right - client.left, client.bottom - client.top);
      lParam = static_cast<LPARAM>(position);
    }
    return HostWindowProc(window, message, wParam, lParam);
  }
  if (IsArrangingMessage(message)) return GameWindowMessage(window, message, wParam, lParam);
  return HostWindowProc(window, message, wParam, lParam);
}

BOOL WINAPI ScaledScreenToClient(HWND window, LPPOINT point) {
  // Our own import of the platform's routine: the game's site 5 leads back here.
  BOOL ok = ScreenToClient(window, point);
  if (!ok) return ok;
  int32_t x = point->x;
  int32_t y = point->y;
  // The picture's own size where full screen had to shrink it.
  int32_t width = PictureWidth.load(std::memory_order_acquire);
  int32_t height = PictureHeight.load(std::memory_order_relaxed);
  if (!width) width = ConfiguredWidth, height = ConfiguredHeight;
  ScaleClientPoint(&x, &y, width, height);
  point->x = x;
  point->y = y;
  return ok;
}
