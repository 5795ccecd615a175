#include "screen.h"

#include <windows.h>
#include <shellscalingapi.h>

#include "win32_helpers.h"

namespace {

// The monitor's own dots per inch: shcore's where the system has it (8.1
// on), else the screen's, else the 96 of a plain screen.
UINT DpiOf(HMONITOR monitor) {
  UINT dpi = 0, ignored = 0;
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    if (auto get = win32::RoutineOf<DpiForMonitor>(shcore, "GetDpiForMonitor"))
      if (get(monitor, MDT_EFFECTIVE_DPI, &dpi, &ignored) != S_OK) dpi = 0;
  if (!dpi) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  return dpi ? dpi : 96;
}

}  // namespace

// The launcher's manifest makes it per-monitor aware (a plain "true" on
// systems before 8.1), so GetMonitorInfo answers in the monitor's pixels.
Screen ScreenForTheGame(bool dpi_aware) {
  POINT at = {};
  GetCursorPos(&at);
  HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const int dpi = dpi_aware ? 96 : static_cast<int>(DpiOf(monitor));
  auto in_game_pixels = [dpi](const RECT& r) {
    return WindowSize{MulDiv(r.right - r.left, 96, dpi), MulDiv(r.bottom - r.top, 96, dpi)};
  };
  return {in_game_pixels(info.rcMonitor), in_game_pixels(info.rcWork), dpi > 96};
}
