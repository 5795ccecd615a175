// The peer of a label: a one-line static text.
#include "win32_peers.h"

// A one-line label that takes the width of its text.
class Win32Label : public Win32Control {
 public:
  using Win32Control::Win32Control;
  WindowArgs Args() const override { return {"STATIC", SS_LEFTNOWORDWRAP, 0}; }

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
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    SetWindowPos(hwnd_, nullptr, r.Left, r.Top, size.cx, r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }

 private:
  TRect bounds_;
  bool placed_ = false;
};

std::unique_ptr<TControlPeer> MakeWin32Label(Win32Backend* backend, TLabel* label) {
  return std::make_unique<Win32Label>(backend, label);
}
