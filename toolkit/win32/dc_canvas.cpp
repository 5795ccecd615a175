#include <vector>

#include "win32_backend.h"

namespace {

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// A solid brush that has not been given its colour back yet paints in the
// list's own colour.
int SysIndex(TColor c) { return c == clNone ? COLOR_WINDOW : c; }
COLORREF SysColour(TColor c) { return GetSysColor(SysIndex(c)); }

}  // namespace

void DCCanvas::ApplyColours() {
  SetTextColor(dc_, SysColour(Font.Color));
  if (Brush.Style() == bsSolid) {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, SysColour(Brush.Color()));
  } else {
    SetBkMode(dc_, TRANSPARENT);
  }
}

void DCCanvas::FillRect(const TRect& r) {
  if (Brush.Style() != bsSolid) return;  // a clear brush paints nothing
  RECT rc = ToRECT(r);
  ::FillRect(dc_, &rc, GetSysColorBrush(SysIndex(Brush.Color())));
}

void DCCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  ApplyColours();
  RECT rc = ToRECT(r);
  UINT options = ETO_CLIPPED;
  if (Brush.Style() == bsSolid) options |= ETO_OPAQUE;
  ExtTextOutA(dc_, x, y, options, &rc, text.data(), static_cast<UINT>(text.size()), nullptr);
}

void DCCanvas::DrawTextRight(const TRect& r, const std::string& text) {
  // An empty or inverted rectangle has no room for any part of the text;
  // some implementations draw it unclipped all the same.
  if (r.Right <= r.Left || r.Bottom <= r.Top || text.empty()) return;
  ApplyColours();
  RECT rc = ToRECT(r);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  DrawTextExA(dc_, buffer.data(), static_cast<int>(text.size()), &rc, DT_RIGHT, nullptr);
}
