// The size window on the real Win32 backend, in this process: its label
// shows its whole text, the colon at its end included, at each DPI the
// window takes (that of the system at its start, then each monitor's).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "events.h"
#include "size_form.h"
#include "test_files.h"
#include "win32/win32_backend.h"

namespace {

// One past the last column of `dc` (of `width` x `height`) that is not
// `background`.
int InkEnd(HDC dc, int width, int height, COLORREF background) {
  int end = 0;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (GetPixel(dc, x, y) != background) end = x + 1;
  return end;
}

// Where the text's ink ends when drawn with `font` and nothing clips it.
int UnclippedInkEnd(HFONT font, const std::string& text) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2000, 100);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT all{0, 0, 2000, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  const int end = InkEnd(dc, 2000, 100, GetPixel(dc, 1999, 99));
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return end;
}

TEST(SizeWindow, TheLabelShowsItsWholeTextAtEveryDpi) {
  TempDir dir;
  const std::string ini = dir.File("qv4.ini");
  Win32Backend backend(kLauncherAppWindowClassName);
  TApplication app;
  TSizeForm* form = nullptr;
  app.Initialize();
  app.CreateForm(form, SizeFormInputs{{1280, 1024}, window_settings::Read(ini.c_str()), ini, ini});
  backend.Show(form);
  PumpEvents();
  HWND window = WindowHandle(form), label = WindowHandle(form->SizeLabel);
  ASSERT_EQ(form->SizeLabel->Caption(), "Size of the game's window:");
  for (int dpi : {96, 120, 144, 168, 192, 96}) {
    SCOPED_TRACE(dpi);
    RECT suggested;
    GetWindowRect(window, &suggested);
    suggested.right = suggested.left + MulDiv(300, dpi, 96);
    suggested.bottom = suggested.top + MulDiv(340, dpi, 96);
    SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    InvalidateRect(label, nullptr, TRUE);
    PumpEvents();
    RECT client;
    GetClientRect(label, &client);
    const int whole = UnclippedInkEnd(
        reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)), form->SizeLabel->Caption());
    // What the label drew, read back from its window on the screen.
    HDC dc = GetDC(label);
    const int shown = InkEnd(dc, client.right, client.bottom, GetPixel(dc, client.right - 1, 0));
    ReleaseDC(label, dc);
    EXPECT_GE(client.right, whole);
    EXPECT_EQ(shown, whole) << "the label drew less than its text";
  }
}

}  // namespace
