// The peer of a label: a one-line static text.
#include <algorithm>

#include "win32_peers.h"

// A one-line label, at least as wide as its text. Its window reaches to the
// right edge of the form: the width of its text as measured
// (GetTextExtentPoint32) can fall short of the text as drawn, by a pixel or
// more per character with the fonts Wine stands in for Tahoma at small
// sizes, and a static control clips what it draws to its window, so a
// label sized to the measure alone lost its last character (the colon of
// "Size of the game's window:" at 96 dpi).
class Win32Label : public Win32Control {
 public:
  using Win32Control::Win32Control;
  WindowArgs Args() const override { return {"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0}; }

  void SetText(const std::string& text) override {
    Win32Control::SetText(text);
    if (placed_) SetBounds(bounds_);
  }
  void SetBounds(const TRect& r) override {
    bounds_ = r;
    placed_ = true;
    if (!hwnd_) return;
    char text[512] = {};
    int n = GetWindowTextA(hwnd_, text, sizeof text);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, n, &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    RECT parent{};
    GetClientRect(GetParent(hwnd_), &parent);
    const int width = std::max<int>(size.cx + metrics.tmAveCharWidth, parent.right - r.Left);
    SetWindowPos(hwnd_, nullptr, r.Left, r.Top, width, r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }

 private:
  TRect bounds_;
  bool placed_ = false;
};

std::unique_ptr<TControlPeer> MakeWin32Label(Win32Backend* backend, TLabel* label) {
  return std::make_unique<Win32Label>(backend, label);
}
