// The editor's window and controls as the editor makes them (same common
// controls, font, styles and sizes) and nothing else: no settings files, no
// rows, no window layer. The floor of the editor's start-up, made by the
// program same_window.exe and, in one process, by startup_parts.
// With rows: the same window with the program's icon and the rows the editor
// starts with (40 keys and the prompt, painted as the editor paints them),
// from texts the program holds: what any program that shows this window
// pays the platform (same_window_rows.exe, and in startup_parts).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

struct SameWindow {
  HWND app = nullptr, form = nullptr, list = nullptr;
  HFONT font = nullptr;
};

// One cell: the name at an indent, the code (after byte 1) right-aligned 15
// pixels from the cell's edge, grey unless the row is selected.
inline void SameWindowCell(HDC dc, RECT r, int indent, const char* text, bool selected) {
  const char* code = std::strchr(text, 1);
  const int n = code ? static_cast<int>(code - text) : static_cast<int>(std::strlen(text));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, OPAQUE);
  ExtTextOutA(dc, r.left + indent, r.top, ETO_CLIPPED | ETO_OPAQUE, &r, text, n, nullptr);
  if (!code) return;
  if (!selected) SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  SetBkMode(dc, TRANSPARENT);
  RECT c{r.left, r.top, r.right - 15, r.bottom};
  char buffer[64];
  lstrcpynA(buffer, code + 1, sizeof buffer);
  if (c.right > c.left) DrawTextExA(dc, buffer, -1, &c, DT_RIGHT, nullptr);
}

inline void SameWindowDrawRow(const DRAWITEMSTRUCT& d) {
  char text[2][64] = {};
  for (int column = 0; column < 2; ++column) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text[column];
    item.cchTextMax = sizeof text[column];
    SendMessageA(d.hwndItem, LVM_GETITEMTEXTA, d.itemID, reinterpret_cast<LPARAM>(&item));
  }
  const bool selected =
      SendMessageA(d.hwndItem, LVM_GETITEMSTATE, d.itemID, LVIS_SELECTED) & LVIS_SELECTED;
  RECT r = d.rcItem;
  FillRect(d.hDC, &r, GetSysColorBrush(COLOR_WINDOW));
  const int right = r.right;
  if (text[1][0])
    r.right = r.left + static_cast<int>(SendMessageA(d.hwndItem, LVM_GETCOLUMNWIDTH, 0, 0));
  r.left += 2;
  SameWindowCell(d.hDC, r, 4, text[0], selected);
  if (!text[1][0]) return;
  r.left = r.right;
  r.right = right;
  SameWindowCell(d.hDC, r, 6, text[1], selected);
}

inline LRESULT CALLBACK SameWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_DRAWITEM) {
    SameWindowDrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
    return TRUE;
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

// withIcon: the classes carry the program's icon (MAINICON), as the editor's do.
inline SameWindow MakeSameWindow(HINSTANCE instance, bool withIcon = false) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);

  // A second window of the same process finds the classes registered.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SameWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  if (withIcon) {
    wc.hIcon =
        static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                      GetSystemMetrics(SM_CYICON), LR_SHARED));
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  }
  wc.lpszClassName = withIcon ? "Same Window Application With Icon" : "Same Window Application";
  RegisterClassExA(&wc);
  SameWindow made;
  made.app = CreateWindowExA(0, wc.lpszClassName, "QV4 Keys Config",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                             nullptr, nullptr, instance, nullptr);
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = withIcon ? "Same Window Main Form With Icon" : "Same Window Main Form";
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

// The rows the editor starts with: its 40 keys (the letters, the digits, F1
// to F4, each acting as the next), then the prompt, the last selected and in
// view; the columns split for the width the vertical scroll bar leaves.
inline void FillSameWindow(const SameWindow& made) {
  std::string keys[40];
  int codes[40];
  for (int i = 0; i < 40; ++i) {
    codes[i] = i < 26 ? 'A' + i : i < 36 ? '0' + i - 26 : VK_F1 + i - 36;
    keys[i] =
        (i < 36 ? std::string(1, static_cast<char>(codes[i])) : "F" + std::to_string(i - 35)) +
        '\1' + "(" + std::to_string(codes[i]) + ")";
  }
  SendMessageA(made.list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i <= 40; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char*>(i < 40 ? keys[i].c_str() : "<press a key>");
    SendMessageA(made.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (i == 40) break;
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(keys[(i + 1) % 40].c_str());
    SendMessageA(made.list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
  }
  LVITEMA state{};
  state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(made.list, LVM_SETITEMSTATE, 40, reinterpret_cast<LPARAM>(&state));
  SendMessageA(made.list, WM_SETREDRAW, TRUE, 0);
  ShowScrollBar(made.list, SB_HORZ, FALSE);
  RECT r;
  GetClientRect(made.list, &r);
  SendMessageA(made.list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(r.right - r.right / 2, 0));
  SendMessageA(made.list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(r.right / 2, 0));
  SendMessageA(made.list, LVM_ENSUREVISIBLE, 40, FALSE);
}

inline void ShowSameWindow(const SameWindow& made) {
  ShowWindow(made.app, SW_SHOWNOACTIVATE);
  ShowWindow(made.form, SW_SHOWNORMAL);
  SetForegroundWindow(made.form);
  SetFocus(made.list);
}
