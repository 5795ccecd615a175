#include "game_window.h"

#include <shobjidl.h>

#include "installer.h"
#include "placement.h"
#include "win32_helpers.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

std::atomic<int32_t> PictureWidth{0};
std::atomic<int32_t> PictureHeight{0};

namespace {

using placement::Rect;

// The one window the library arranges: the first of the game's class that
// is shown. Only its thread touches this.
struct GameWindow {
  HWND window;
  bool fullscreen;
  Rect rect;  // in full screen: where the picture stays
  Rect monitor;
  HWND backdrop;
  bool clipped;
  bool mark_taskbar;
};
GameWindow g_game;

constexpr LONG kFrameStyles = WS_CAPTION | WS_THICKFRAME;
constexpr LONG kFrameExStyles =
    WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
constexpr char kBackdropClass[] = "QV4 backdrop";

Rect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Clicks on the black go nowhere: the backdrop never takes the focus.
LRESULT CALLBACK BackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Unowned, since an owned window always lies above its owner; a tool
// window, so it has no taskbar button and no place in Alt+Tab.
HWND CreateBackdrop(const Rect& monitor) {
  HINSTANCE self = reinterpret_cast<HINSTANCE>(&__ImageBase);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = BackdropProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kBackdropClass;
  RegisterClassA(&wc);  // fails harmlessly once registered
  return CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kBackdropClass, "", WS_POPUP,
                         monitor.left, monitor.top, monitor.Width(), monitor.Height(), nullptr,
                         nullptr, self, nullptr);
}

// Windows keeps its taskbar above a window that does not cover the
// monitor; marked, the taskbar steps back while the game is active. COM
// only now, on the game's window thread, never at load.
void MarkTaskbarFullscreen(HWND window) {
  HMODULE ole = LoadLibraryA("ole32.dll");
  auto initialize = win32::RoutineOf<HRESULT(WINAPI*)(void*, DWORD)>(ole, "CoInitializeEx");
  auto create = win32::RoutineOf<HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**)>(
      ole, "CoCreateInstance");
  auto uninitialize = win32::RoutineOf<void(WINAPI*)()>(ole, "CoUninitialize");
  if (!initialize || !create || !uninitialize) return;
  static const CLSID kTaskbarList = {
      0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
  static const IID kTaskbarList2 = {
      0x602D4995, 0xB13A, 0x429B, {0xA6, 0x6E, 0x19, 0x35, 0xE4, 0x4F, 0x43, 0x17}};
  // The game's thread may have COM in another apartment already: then it
  // is used as it is and left as it was.
  const HRESULT initialized = initialize(nullptr, COINIT_APARTMENTTHREADED);
  ITaskbarList2* list = nullptr;
  if (SUCCEEDED(create(kTaskbarList, nullptr, CLSCTX_INPROC_SERVER, kTaskbarList2,
                       reinterpret_cast<void**>(&list))) &&
      list) {
    if (SUCCEEDED(list->HrInit())) list->MarkFullscreenWindow(window, TRUE);
    list->Release();
  }
  if (SUCCEEDED(initialized)) uninitialize();
}

void ReleaseClip() {
  if (!g_game.clipped) return;
  ClipCursor(nullptr);
  g_game.clipped = false;
}

// The pointer held in the picture, while the game is the active window.
void TakeClip(HWND window) {
  if (!WindowMode.lockmouse) return;
  RECT client;
  if (IsIconic(window) || !IsWindowVisible(window) || !GetClientRect(window, &client) ||
      client.right <= client.left || client.bottom <= client.top) {
    ReleaseClip();
    return;
  }
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  g_game.clipped = ClipCursor(&client) != FALSE;
}

void Forget() {
  ReleaseClip();
  if (g_game.backdrop) DestroyWindow(g_game.backdrop);
  g_game = {};
  PictureWidth.store(0, std::memory_order_release);
}

// The window moved and sized to `r`, whatever the call asked for.
void PlaceAt(WINDOWPOS* pos, const Rect& r) {
  pos->x = r.left;
  pos->y = r.top;
  pos->cx = r.Width();
  pos->cy = r.Height();
  pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
}

// The game shows its window for the first time at `pos` (its rectangle
// where the platform leaves fields out): the place, and in full screen the
// frame and the backdrop. A platform call that fails leaves a window.
void Arrange(HWND window, WINDOWPOS* pos) {
  RECT now;
  if (!GetWindowRect(window, &now)) return;
  RECT wanted = now;
  if (!(pos->flags & SWP_NOMOVE)) OffsetRect(&wanted, pos->x - now.left, pos->y - now.top);
  if (!(pos->flags & SWP_NOSIZE)) {
    wanted.right = wanted.left + pos->cx;
    wanted.bottom = wanted.top + pos->cy;
  }
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &info)) return;
  placement::Arrangement a =
      placement::Arrange(WindowMode, FromRECT(wanted), FromRECT(info.rcMonitor),
                         FromRECT(info.rcWork), {ConfiguredWidth, ConfiguredHeight});
  g_game.window = window;
  HWND backdrop = a.fullscreen ? CreateBackdrop(a.monitor) : nullptr;
  if (!backdrop) a = a.WithoutFullScreen();
  if (a.fullscreen) {
    g_game.fullscreen = true;
    g_game.rect = a.rect;
    g_game.monitor = a.monitor;
    g_game.backdrop = backdrop;
    g_game.mark_taskbar = true;
    if (a.rect.Width() != ConfiguredWidth || a.rect.Height() != ConfiguredHeight) {
      PictureHeight.store(a.rect.Height(), std::memory_order_relaxed);
      PictureWidth.store(a.rect.Width(), std::memory_order_release);
    }
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~kFrameStyles);
    SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) & ~kFrameExStyles);
    pos->flags |= SWP_FRAMECHANGED;
  }
  PlaceAt(pos, a.rect);
}

void WindowPosChanging(HWND window, WINDOWPOS* pos) {
  if (IsIconic(window)) return;
  if (!g_game.window) {
    // Placed when first shown; a window first shown minimised, when it is
    // restored.
    if (!(pos->flags & SWP_SHOWWINDOW) && !IsWindowVisible(window)) return;
    // A maximised window is the player's choice, but for full screen.
    if (IsZoomed(window) && !WindowMode.fullscreen) {
      g_game.window = window;
      return;
    }
    Arrange(window, pos);
    return;
  }
  if (window != g_game.window || !g_game.fullscreen) return;
  // The game moving or sizing its own window does not undo full screen.
  if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) return;
  PlaceAt(pos, g_game.rect);
}

// The backdrop right behind the game while it is shown, hidden with it.
void WindowPosChanged(HWND window) {
  if (window != g_game.window) return;
  const bool shown = IsWindowVisible(window) && !IsIconic(window);
  if (g_game.backdrop) {
    if (!shown) {
      SetWindowPos(g_game.backdrop, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    } else if (GetWindow(window, GW_HWNDNEXT) != g_game.backdrop ||
               !IsWindowVisible(g_game.backdrop)) {
      const Rect& m = g_game.monitor;
      SetWindowPos(g_game.backdrop, window, m.left, m.top, m.Width(), m.Height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
  }
  if (shown && g_game.mark_taskbar) {
    g_game.mark_taskbar = false;
    MarkTaskbarFullscreen(window);
  }
  if (!shown) ReleaseClip();
  else if (g_game.clipped || GetForegroundWindow() == window) TakeClip(window);
}

}  // namespace

LRESULT GameWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && window == g_game.window) Forget();
  const LRESULT result = HostWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_WINDOWPOSCHANGING:
      // After the game's own handling, so that it cannot undo ours.
      WindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_WINDOWPOSCHANGED:
      WindowPosChanged(window);
      break;
    case WM_STYLECHANGING:
      if (window == g_game.window && g_game.fullscreen) {
        auto* style = reinterpret_cast<STYLESTRUCT*>(lParam);
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) style->styleNew &= ~kFrameStyles;
        if (wParam == static_cast<WPARAM>(GWL_EXSTYLE)) style->styleNew &= ~kFrameExStyles;
      }
      break;
    case WM_ACTIVATE:
      if (window != g_game.window) break;
      if (LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam)) ReleaseClip();
      else TakeClip(window);
      break;
  }
  return result;
}
