#include "routines.h"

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
  }
  return HostWindowProc(window, message, wParam, lParam);
}

BOOL WINAPI ScaledScreenToClient(HWND window, LPPOINT point) {
  // Our own import of the platform's routine: the game's site 5 leads back here.
  BOOL ok = ScreenToClient(window, point);
  if (!ok) return ok;
  int32_t x = point->x;
  int32_t y = point->y;
  ScaleClientPoint(&x, &y, ConfiguredWidth, ConfiguredHeight);
  point->x = x;
  point->y = y;
  return ok;
}
