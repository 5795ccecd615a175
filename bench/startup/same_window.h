// The editor's window and controls as the editor makes them (same common
// controls, font, styles and sizes) and nothing else: no settings files, no
// rows, no window layer. The floor of the editor's start-up, made by the
// program same_window.exe and, in one process, by startup_parts.
#pragma once

#include <windows.h>
#include <commctrl.h>

struct SameWindow {
  HWND app = nullptr, form = nullptr, list = nullptr;
  HFONT font = nullptr;
};

inline LRESULT CALLBACK SameWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

inline HWND SameWindowChild(HWND parent, const char* cls, const char* text, DWORD style,
                            DWORD exStyle, int x, int y, int w, int h, HFONT font) {
  HWND hwnd = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

inline SameWindow MakeSameWindow(HINSTANCE instance) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);

  // A second window of the same process finds the classes registered.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SameWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "Same Window Application";
  RegisterClassExA(&wc);
  SameWindow made;
  made.app = CreateWindowExA(0, wc.lpszClassName, "QV4 Keys Config",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                             nullptr, nullptr, instance, nullptr);
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = "Same Window Main Form";
  RegisterClassExA(&wc);

  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  auto scale = [dpi](int v) { return MulDiv(v, dpi, 96); };
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT r{0, 0, scale(281), scale(421)};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_CONTROLPARENT);
  const int w = r.right - r.left, h = r.bottom - r.top;
  made.form = CreateWindowExA(WS_EX_CONTROLPARENT, wc.lpszClassName, "QV4 Controls", style,
                              (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, made.app, nullptr,
                              instance, nullptr);
  made.font = CreateFontA(-scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  SendMessageA(made.form, WM_SETFONT, reinterpret_cast<WPARAM>(made.font), FALSE);

  SameWindowChild(made.form, "STATIC", "Note: to remove a key, press it twice.", SS_LEFTNOWORDWRAP,
                  0, scale(8), scale(369), scale(182), scale(13), made.font);
  made.list = SameWindowChild(
      made.form, WC_LISTVIEWA, "",
      WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
      WS_EX_CLIENTEDGE, scale(8), scale(8), scale(265), scale(355), made.font);
  SendMessageA(made.list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const char* captions[] = {"Old Key", "New Key"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(captions[i]);
    column.cx = scale(130);
    column.iSubItem = i;
    SendMessageA(made.list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  SameWindowChild(made.form, "BUTTON", "OK", WS_TABSTOP | BS_PUSHBUTTON, 0, scale(137), scale(388),
                  scale(65), scale(25), made.font);
  SameWindowChild(made.form, "BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, scale(208),
                  scale(388), scale(65), scale(25), made.font);
  SameWindowChild(made.form, "BUTTON", "Clear", WS_TABSTOP | BS_PUSHBUTTON, 0, scale(8), scale(388),
                  scale(65), scale(25), made.font);
  return made;
}

inline void ShowSameWindow(const SameWindow& made) {
  ShowWindow(made.app, SW_SHOWNOACTIVATE);
  ShowWindow(made.form, SW_SHOWNORMAL);
  SetForegroundWindow(made.form);
  SetFocus(made.list);
}
