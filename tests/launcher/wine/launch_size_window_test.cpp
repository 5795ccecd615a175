// The size window on the real Win32 backend, in this process: its label
// shows its whole text, the colon at its end included, and each check box
// its whole text beside the box, at each DPI the window takes (that of the
// system at its start, then each monitor's), the controls one below the
// other.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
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

// The control's rectangle in its parent's client area.
RECT InParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(SizeWindow, TheLabelAndTheBoxesShowTheirWholeTextsAtEveryDpi) {
  TempDir dir;
  const std::string ini = dir.File("qv4.ini");
  Win32Backend backend(kLauncherAppWindowClassName);
  TApplication app;
  TSizeForm* form = nullptr;
  app.Initialize();
  app.CreateForm(
      form,
      SizeFormInputs{{{1280, 1024}, {1280, 1024}}, window_settings::Read(ini.c_str()), ini, ini});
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

    // A check box draws its box, then its text, clipped to its window: the
    // text's ink ends short of the window's edge, past the text's own width.
    for (TCheckBox* box : {form->LockMouseBox, form->AskSizeBox}) {
      SCOPED_TRACE(box->Caption());
      HWND h = WindowHandle(box);
      InvalidateRect(h, nullptr, TRUE);
      PumpEvents();
      RECT area;
      GetClientRect(h, &area);
      const int text = UnclippedInkEnd(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)),
                                       box->Caption());
      HDC box_dc = GetDC(h);
      const int ink = InkEnd(box_dc, area.right, area.bottom, GetPixel(box_dc, area.right - 1, 0));
      ReleaseDC(h, box_dc);
      EXPECT_GT(ink, text) << "no box before the text";
      EXPECT_LT(ink, area.right - MulDiv(4, dpi, 96)) << "the text reaches the box's edge: cut";
    }
    // One below the other: list, boxes, buttons.
    const HWND order[] = {WindowHandle(form->SizeList), WindowHandle(form->LockMouseBox),
                          WindowHandle(form->AskSizeBox), WindowHandle(form->StartButton)};
    for (size_t i = 1; i < std::size(order); ++i)
      EXPECT_LE(InParent(order[i - 1]).bottom, InParent(order[i]).top) << i;
  }
}

}  // namespace
