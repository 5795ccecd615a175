// A stand-in game that makes its window as the game does (its class's
// procedure from site 6, its size from sites 1 to 4, a caption and a frame),
// with the qv4.ini of the current folder asking for full screen, a place or
// the mouse lock. Checks what the player sees: the window's rectangle and
// style, the black backdrop, the mouse at the picture's corners, the
// pointer's clip.
//
// Usage: patch_window_host fullscreen [maximised]
//            full screen at the configured size; maximised: the window first
//            shown maximised, as a shortcut set to "Run: Maximized" shows it
//        patch_window_host shrunk <both|width|height>
//            a size larger than the screen, the picture smaller on both
//            sides or on one alone
//        patch_window_host lock <on|off> [no-backdrop]
//            the clip through activation, moves, minimise and the window's
//            end; no-backdrop: Windows refuses the black window
//        patch_window_host place <off-screen|fitting|centre|maximised>
//        patch_window_host show <seconds>  full screen held up, painted
#include "events.h"
#include "game_image.h"
#include "mouse_lparam.h"

#include <cstdlib>
#include <cstring>

namespace {

using ScreenToClientRoutine = BOOL(WINAPI*)(HWND, LPPOINT);

constexpr DWORD kGameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct Seen {
  LPARAM lParam;
  int count;
};
Seen g_seen;

// The game's picture, for a screenshot: a 640 x 480 board of tiles, drawn
// at the window's size.
void PaintPicture(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 8; ++column) {
      RECT tile = {client.right * column / 8, client.bottom * row / 6,
                   client.right * (column + 1) / 8, client.bottom * (row + 1) / 6};
      HBRUSH brush = CreateSolidBrush((row + column) % 2 ? RGB(40, 110, 60) : RGB(70, 150, 90));
      FillRect(dc, &tile, brush);
      DeleteObject(brush);
    }
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextA(dc, "QV4 stand-in: the game's 640 x 480, full screen", -1, &client,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(window, &paint);
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) g_seen = {lParam, g_seen.count + 1};
  if (message == WM_PAINT) {
    PaintPicture(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The position the game's procedure received for a click at client (x, y).
uint32_t Click(HWND window, int x, int y) {
  int before = g_seen.count;
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(Pack(x, y)));
  CHECK_EQ(g_seen.count, before + 1);
  return static_cast<uint32_t>(g_seen.lParam);
}

// The game's ScreenToClient, through site 5, at a screen point.
POINT Convert(HWND window, int x, int y) {
  POINT point = {x, y};
  CHECK(RoutineAt<ScreenToClientRoutine>(kScreenToClientSite)(window, &point));
  return point;
}

RECT WindowRect(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return r;
}

void CheckRect(const RECT& got, const RECT& want, const char* what) {
  std::snprintf(g_context, sizeof g_context, "[%s: (%ld,%ld)-(%ld,%ld), want (%ld,%ld)-(%ld,%ld)]",
                what, got.left, got.top, got.right, got.bottom, want.left, want.top, want.right,
                want.bottom);
  CHECK_EQ(got.left, want.left);
  CHECK_EQ(got.top, want.top);
  CHECK_EQ(got.right, want.right);
  CHECK_EQ(got.bottom, want.bottom);
  g_context[0] = 0;
}

MONITORINFO PrimaryMonitor() {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  const POINT origin = {0, 0};
  GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info);
  return info;
}

RECT Centred(const RECT& area, int width, int height) {
  int left = area.left + (area.right - area.left - width) / 2;
  int top = area.top + (area.bottom - area.top - height) / 2;
  return {left, top, left + width, top + height};
}

// The game's window, as the game makes it: registered with the procedure
// site 6 holds, sized from the sites, shown with its caption.
HWND MakeGameWindow(int x, int y, DWORD extra_style = 0) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RoutineAt<WNDPROC>(kWindowProcSite);
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = "QV4 stand-in";
  CHECK(RegisterClassA(&wc) != 0);
  HWND window =
      CreateWindowExA(0, wc.lpszClassName, "QV4", kGameStyle | extra_style, x, y,
                      static_cast<int>(Read32(kWidthSite)), static_cast<int>(Read32(kHeightSite)),
                      nullptr, nullptr, wc.hInstance, nullptr);
  CHECK(window != nullptr);
  return window;
}

// Another program's window, or the desktop's: a plain one of the host's.
HWND MakeOtherWindow() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QV4 other";
  RegisterClassA(&wc);
  return CreateWindowExA(0, wc.lpszClassName, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                         300, 200, nullptr, nullptr, wc.hInstance, nullptr);
}

void Pump() { PumpEvents(40, 2000); }

// Windows refusing the library its black window: a hook of the thread that
// makes it cancels its creation.
int g_backdrops_refused = 0;
LRESULT CALLBACK RefuseBackdrop(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    char name[32] = "";
    GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
    if (!std::strcmp(name, "QV4 backdrop")) {
      ++g_backdrops_refused;
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// True when `upper` lies above `lower` in the z-order.
bool Above(HWND upper, HWND lower) {
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == lower) return true;
  return false;
}

// The library's black window in this process (other tests' may be about).
BOOL CALLBACK FindBackdrop(HWND window, LPARAM found) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "QV4 backdrop")) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}
HWND Backdrop() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindBackdrop, reinterpret_cast<LPARAM>(&found));
  return found;
}

// `window` made the foreground window, and the platform's events about it
// served until the queue is quiet with it in front.
void Activate(HWND window) {
  for (int i = 0; i < 100; ++i) {
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    PumpEvents(100, 2000);
    if (GetForegroundWindow() == window) return;
  }
}

bool Loaded() {
  if (!PrepareGameImage(GameWindowProc)) return false;
  if (!LoadPatchLibrary()) {
    std::printf("qv4_patch.dll did not load\n");
    return false;
  }
  if (RoutineAt<WNDPROC>(kWindowProcSite) == reinterpret_cast<WNDPROC>(kHostWindowProc)) {
    std::printf("the library patched nothing\n");
    return false;
  }
  return true;
}

// The picture at `picture` on the primary monitor, its black behind it.
void CheckFullScreen(HWND window, const RECT& picture) {
  const MONITORINFO monitor = PrimaryMonitor();
  CheckRect(WindowRect(window), picture, "window");
  RECT client = {};
  GetClientRect(window, &client);
  CHECK_EQ(client.right, picture.right - picture.left);
  CHECK_EQ(client.bottom, picture.bottom - picture.top);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  CHECK_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0);
  CHECK(style & WS_VISIBLE);

  HWND backdrop = Backdrop();
  CHECK(backdrop != nullptr);
  if (!backdrop) return;
  CHECK(IsWindowVisible(backdrop));
  CheckRect(WindowRect(backdrop), monitor.rcMonitor, "backdrop");
  // Right behind the game's window.
  CHECK(GetWindow(window, GW_HWNDNEXT) == backdrop);
  // No taskbar button, no place in Alt+Tab, never active: a tool window
  // that no one owns (an owned one would lie above the game).
  const LONG ex = GetWindowLongA(backdrop, GWL_EXSTYLE);
  CHECK(ex & WS_EX_TOOLWINDOW);
  CHECK(ex & WS_EX_NOACTIVATE);
  CHECK_EQ(ex & WS_EX_APPWINDOW, 0);
  CHECK(GetWindow(backdrop, GW_OWNER) == nullptr);
  CHECK_EQ(SendMessageA(backdrop, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window),
                        MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
           MA_NOACTIVATE);
  CHECK(GetForegroundWindow() != backdrop);
}

// A click at the picture's corners, through both of the library's paths,
// reaches the game at (0, 0) and (639, 479).
void CheckCorners(HWND window, const RECT& picture) {
  const int width = picture.right - picture.left, height = picture.bottom - picture.top;
  const struct {
    int x, y, expect_x, expect_y;
  } corners[] = {{0, 0, 0, 0},
                 {width - 1, height - 1, 639, 479},
                 {width - 1, 0, 639, 0},
                 {0, height - 1, 0, 479}};
  for (auto c : corners) {
    std::snprintf(g_context, sizeof g_context, "[corner %d,%d of %dx%d]", c.x, c.y, width, height);
    CHECK_EQ(Click(window, c.x, c.y), Pack(c.expect_x, c.expect_y));
    POINT p = Convert(window, picture.left + c.x, picture.top + c.y);
    CHECK_EQ(p.x, c.expect_x);
    CHECK_EQ(p.y, c.expect_y);
  }
  g_context[0] = 0;
}

// `shrunk`: which sides of the configured size the screen makes smaller,
// "none", "both", or "width" or "height" alone.
int FullScreen(const char* shrunk, bool maximised) {
  if (!Loaded()) return 2;
  const bool ole_before = GetModuleHandleA("ole32.dll") != nullptr;
  const MONITORINFO monitor = PrimaryMonitor();
  const int screen_w = monitor.rcMonitor.right - monitor.rcMonitor.left;
  const int screen_h = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
  const int width = static_cast<int>(Read32(kWidthSite)),
            height = static_cast<int>(Read32(kHeightSite));
  int picture_w = width, picture_h = height;
  if (width > screen_w || height > screen_h) {
    int steps = screen_w / 4 < screen_h / 3 ? screen_w / 4 : screen_h / 3;
    picture_w = steps * 4;
    picture_h = steps * 3;
  }
  // The premise, by the folder's qv4.ini and the screen: the sides that shrink.
  std::snprintf(g_context, sizeof g_context, "[set-up: %dx%d on %dx%d, shrunk %s]", width, height,
                screen_w, screen_h, shrunk);
  CHECK_EQ(picture_w != width, !std::strcmp(shrunk, "both") || !std::strcmp(shrunk, "width"));
  CHECK_EQ(picture_h != height, !std::strcmp(shrunk, "both") || !std::strcmp(shrunk, "height"));
  g_context[0] = 0;
  const RECT picture = Centred(monitor.rcMonitor, picture_w, picture_h);

  // COM only once the window is there, never at load: the taskbar's list,
  // whose DLL nothing else loads, is not there yet.
  CHECK(GetModuleHandleA("explorerframe.dll") == nullptr);
  if (!ole_before) CHECK(GetModuleHandleA("ole32.dll") == nullptr);
  HWND window = MakeGameWindow(30, 40, maximised ? 0 : WS_VISIBLE);
  if (!window) return Finish("full screen");
  if (maximised) ShowWindow(window, SW_SHOWMAXIMIZED);
  Activate(window);
  CheckFullScreen(window, picture);
  CheckCorners(window, picture);
  CHECK(!IsZoomed(window));
  if (!ole_before) CHECK(GetModuleHandleA("ole32.dll") != nullptr);
  // The taskbar's list was made, to mark the window full screen for it
  // (Wine's taskbar takes the mark and does nothing with it).
  CHECK(GetModuleHandleA("explorerframe.dll") != nullptr);

  // The game moving, sizing and re-framing its own window.
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER);
  CheckRect(WindowRect(window), picture, "after the game's SetWindowPos");
  MoveWindow(window, 10, 10, 640, 480, TRUE);
  CheckRect(WindowRect(window), picture, "after the game's MoveWindow");
  SetWindowPos(window, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CheckRect(WindowRect(window), picture, "after the game's move alone");
  SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  CheckRect(WindowRect(window), picture, "after the game's size alone");
  SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | kGameStyle);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  CHECK_EQ(GetWindowLongA(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  CheckFullScreen(window, picture);
  CheckCorners(window, picture);

  // Minimised, the black goes with the game, and comes back with it.
  ShowWindow(window, SW_MINIMIZE);
  Pump();
  CHECK(IsIconic(window));
  CHECK(!IsWindowVisible(Backdrop()));
  ShowWindow(window, SW_RESTORE);
  Activate(window);
  CheckFullScreen(window, picture);
  CheckCorners(window, picture);

  // Another window over the game: the black stays behind the game.
  HWND other = MakeOtherWindow();
  Activate(other);
  CHECK(GetForegroundWindow() == other);
  CHECK(GetWindow(window, GW_HWNDNEXT) == Backdrop());
  CHECK(GetForegroundWindow() != Backdrop());
  // The player back in the game, as Alt+Tab brings it (to the top, then
  // active): the black right behind it again, so above the other window.
  BringWindowToTop(window);
  Activate(window);
  CHECK(GetForegroundWindow() == window);
  CHECK(Above(window, other));
  CHECK(GetWindow(window, GW_HWNDNEXT) == Backdrop());
  CHECK(Above(Backdrop(), other));
  DestroyWindow(other);

  HWND backdrop = Backdrop();
  DestroyWindow(window);
  Pump();
  CHECK(!IsWindow(backdrop));
  return Finish(maximised                     ? "full screen, shown maximised"
                : std::strcmp(shrunk, "none") ? "full screen, shrunk"
                                              : "full screen");
}

bool ClipIs(const RECT& want, const char* what) {
  RECT clip;
  GetClipCursor(&clip);
  const bool same = clip.left == want.left && clip.top == want.top && clip.right == want.right &&
                    clip.bottom == want.bottom;
  if (!same)
    std::printf("%s: clip (%ld,%ld)-(%ld,%ld), want (%ld,%ld)-(%ld,%ld)\n", what, clip.left,
                clip.top, clip.right, clip.bottom, want.left, want.top, want.right, want.bottom);
  return same;
}

RECT ClientOnScreen(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The clip while the game is active, let go on every way out, taken again
// on return; `on` false: never taken. `no_backdrop`: full screen is asked
// for and Windows refuses its black window, so the game gets a window.
int Lock(bool on, bool no_backdrop) {
  if (!Loaded()) return 2;
  if (no_backdrop) CHECK(SetWindowsHookExA(WH_CBT, RefuseBackdrop, nullptr, GetCurrentThreadId()));
  RECT free_screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0,
                      0};
  free_screen.right = free_screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  free_screen.bottom = free_screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  ClipCursor(nullptr);
  CHECK(ClipIs(free_screen, "before the game"));

  HWND window = MakeGameWindow(30, 40, WS_VISIBLE);
  if (!window) return Finish("lock");
  Activate(window);
  CHECK(GetForegroundWindow() == window);
  if (no_backdrop) {
    // The premise: the library asked for its black window and was refused.
    CHECK(g_backdrops_refused > 0);
    // A window as without the keys: its frame, where the game put it.
    CHECK(Backdrop() == nullptr);
    CHECK_EQ(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    const RECT work = PrimaryMonitor().rcWork;
    const LONG width = static_cast<LONG>(Read32(kWidthSite)),
               height = static_cast<LONG>(Read32(kHeightSite));
    CHECK(30 >= work.left && 40 >= work.top && 30 + width <= work.right &&
          40 + height <= work.bottom);
    CheckRect(WindowRect(window), {30, 40, 30 + width, 40 + height}, "no backdrop");
  }
  // Where the pointer is held: the picture as it is now.
  auto held = [&] { return on ? ClientOnScreen(window) : free_screen; };
  CHECK(ClipIs(held(), "active"));
  // The game moving its window while active: the clip goes with it.
  SetWindowPos(window, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  CHECK(ClipIs(held(), "moved while active"));

  HWND other = MakeOtherWindow();
  Activate(other);
  CHECK(GetForegroundWindow() == other);
  CHECK(ClipIs(free_screen, "another window active"));
  // The game moving and sizing its window behind the other takes none.
  SetWindowPos(window, nullptr, 40, 30, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  CHECK(GetForegroundWindow() == other);
  CHECK(ClipIs(free_screen, "moved behind another window"));
  Activate(window);
  CHECK(ClipIs(held(), "back"));

  ShowWindow(window, SW_MINIMIZE);
  Pump();
  CHECK(ClipIs(free_screen, "minimised"));
  ShowWindow(window, SW_RESTORE);
  Activate(window);
  CHECK(ClipIs(held(), "restored"));

  DestroyWindow(other);
  DestroyWindow(window);
  Pump();
  CHECK(ClipIs(free_screen, "the window's end"));
  return Finish(on ? "lock on" : "lock off");
}

// Where the game's window opens: the qv4.ini of the folder has centre=1
// for "centre" only and no other key.
int Place(const char* how) {
  if (!Loaded()) return 2;
  const MONITORINFO monitor = PrimaryMonitor();
  const RECT work = monitor.rcWork;
  const bool off = !std::strcmp(how, "off-screen"), centre = !std::strcmp(how, "centre"),
             maximised = !std::strcmp(how, "maximised");
  // Partly past the work area's bottom-right corner, or well inside it.
  const int x = off ? work.right - 200 : work.left + 10;
  const int y = off ? work.bottom - 100 : work.top + 20;
  HWND window = MakeGameWindow(x, y);
  if (!window) return Finish("place");
  const RECT made = WindowRect(window);
  const int width = made.right - made.left, height = made.bottom - made.top;
  CHECK(width < work.right - work.left && height < work.bottom - work.top);
  if (off) CHECK(made.right > work.right || made.bottom > work.bottom);
  else
    CHECK(made.left >= work.left && made.top >= work.top && made.right <= work.right &&
          made.bottom <= work.bottom);
  // Not yet shown: nothing moved.
  CheckRect(made, {x, y, x + width, y + height}, "created");

  ShowWindow(window, maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  Pump();
  if (maximised) {
    CHECK(IsZoomed(window));
    ShowWindow(window, SW_RESTORE);
    Pump();
  }
  if (off || centre) CheckRect(WindowRect(window), Centred(work, width, height), "shown");
  else CheckRect(WindowRect(window), made, "shown");
  // The frame stays, and nothing stands behind the window.
  CHECK_EQ(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  CHECK(Backdrop() == nullptr);

  // The player (or the game) can still move it, anywhere.
  SetWindowPos(window, nullptr, work.right - 100, work.top + 5, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  CheckRect(WindowRect(window),
            {work.right - 100, work.top + 5, work.right - 100 + width, work.top + 5 + height},
            "moved");
  // Hidden and shown again, it stays where it was put.
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, SW_SHOW);
  Pump();
  CHECK_EQ(WindowRect(window).left, work.right - 100);
  // The mouse as without the keys: by the window's client size.
  RECT client;
  GetClientRect(window, &client);
  CHECK_EQ(
      Click(window, client.right - 1, client.bottom - 1),
      Pack((client.right - 1) * 640 / client.right, (client.bottom - 1) * 480 / client.bottom));
  POINT corner = {client.right - 1, client.bottom - 1};
  ClientToScreen(window, &corner);
  POINT p = Convert(window, corner.x, corner.y);
  CHECK_EQ(p.x, (client.right - 1) * 640 / static_cast<int>(Read32(kWidthSite)));
  DestroyWindow(window);
  return Finish(how);
}

// Full screen held up for `seconds`, for a screenshot of the screen.
int Show(int seconds) {
  if (!Loaded()) return 2;
  HWND window = MakeGameWindow(30, 40, WS_VISIBLE);
  if (!window) return 2;
  Activate(window);
  for (DWORD end = GetTickCount() + seconds * 1000; GetTickCount() < end;) {
    Pump();
    Sleep(50);
  }
  DestroyWindow(window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "fullscreen")) return FullScreen("none", false);
  if (argc == 3 && !std::strcmp(argv[1], "fullscreen") && !std::strcmp(argv[2], "maximised"))
    return FullScreen("none", true);
  if (argc == 3 && !std::strcmp(argv[1], "shrunk") &&
      (!std::strcmp(argv[2], "both") || !std::strcmp(argv[2], "width") ||
       !std::strcmp(argv[2], "height")))
    return FullScreen(argv[2], false);
  if ((argc == 3 || (argc == 4 && !std::strcmp(argv[3], "no-backdrop"))) &&
      !std::strcmp(argv[1], "lock"))
    return Lock(!std::strcmp(argv[2], "on"), argc == 4);
  if (argc == 3 && !std::strcmp(argv[1], "place")) return Place(argv[2]);
  if (argc == 3 && !std::strcmp(argv[1], "show")) return Show(std::atoi(argv[2]));
  std::printf(
      "usage: patch_window_host fullscreen [maximised] | shrunk both|width|height | "
      "lock on|off [no-backdrop] | place off-screen|fitting|centre|maximised\n"
      "       patch_window_host show SECONDS   (full screen held, for a screenshot)\n");
  return 2;
}
