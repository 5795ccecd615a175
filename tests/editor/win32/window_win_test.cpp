// The editor's window on the real Win32 backend: real controls, driven with
// real input (SendInput) and real messages, in this process.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "errors.h"
#include "events.h"
#include "key_map.h"
#include "key_text.h"
#include "test_files.h"
#include "win32/win32_backend.h"

namespace {

// A message box the program showed, read while it was up, then dismissed.
struct Box {
  std::string title, text;
  HWND owner = nullptr;
  bool ownerDisabled = false;
  bool errorIcon = false;
  std::vector<std::string> buttons;
};

std::vector<Box>* g_boxes = nullptr;

BOOL CALLBACK CollectChild(HWND child, LPARAM lp) {
  auto* box = reinterpret_cast<Box*>(lp);
  char cls[64] = {}, text[1024] = {};
  GetClassNameA(child, cls, sizeof cls);
  GetWindowTextA(child, text, sizeof text);
  if (lstrcmpiA(cls, "Button") == 0) {
    box->buttons.push_back(text);
  } else if (lstrcmpiA(cls, "Static") == 0) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      box->errorIcon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) ==
                       LoadIconA(nullptr, MAKEINTRESOURCEA(32513));  // IDI_HAND
    else if (text[0]) box->text = text;
  }
  return TRUE;
}

BOOL CALLBACK DismissBox(HWND hwnd, LPARAM) {
  char cls[16] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (std::string(cls) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
  Box box;
  char title[256] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  box.title = title;
  box.owner = GetWindow(hwnd, GW_OWNER);
  box.ownerDisabled = box.owner && !IsWindowEnabled(box.owner);
  EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&box));
  if (g_boxes) g_boxes->push_back(box);
  PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// Runs inside the message box's own loop.
void CALLBACK BoxWatch(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), DismissBox, 0);
}

std::string Text(HWND hwnd) {
  char text[256] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

RECT ClientRectIn(HWND child, HWND parent) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class WinEditorTest : public testing::Test {
 protected:
  WinEditorTest() {
    g_boxes = &boxes;
    timer_ = SetTimer(nullptr, 0, 100, BoxWatch);
  }
  ~WinEditorTest() override {
    app.reset();
    Form1 = nullptr;
    backend.reset();
    Pump();
    KillTimer(nullptr, timer_);
    g_boxes = nullptr;
    ResetEditorState();
  }

  // `before_show` runs once the form and its rows exist.
  void Start(const std::string& ini = "", const std::function<void()>& before_show = {}) {
    ResetEditorState();
    if (!ini.empty()) WriteBytes(dir.File("qv4.ini"), ini);
    AppPath = dir.Path() + "\\";
    backend = std::make_unique<Win32Backend>(kAppWindowClassName);
    app = std::make_unique<TApplication>();
    app->Initialize();
    app->CreateForm(Form1);
    if (before_show) before_show();
    backend->Show(Form1);
    Pump();
  }

  static void Pump(DWORD idleMs = 40) { PumpEvents(idleMs); }

  static void Key(WORD vk, bool up) {
    SendKey(vk, up);
    Pump(20);
  }
  // Press and release, with modifiers held around it.
  static void Tap(WORD vk, std::vector<WORD> held = {}) {
    for (WORD m : held) Key(m, false);
    Key(vk, false);
    Key(vk, true);
    for (auto it = held.rbegin(); it != held.rend(); ++it) Key(*it, true);
    Pump();
  }

  // Serves events for a fixed time, busy or not.
  static void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }

  // A click of the left button; the caller serves it unless pump is set.
  static void Click(HWND hwnd, POINT p, bool pump = true) {
    SendClick(hwnd, p);
    if (!pump) return;
    // A themed button under the pointer keeps a hover timer going, so the
    // events never stop: serve the click, then move the pointer away.
    PumpFor(200);
    SetCursorPos(0, 0);
    Pump();
  }
  static POINT Centre(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return POINT{r.right / 2, r.bottom / 2};
  }

  HWND Main() const { return WindowHandle(Form1); }
  HWND List() const { return WindowHandle(Form1->ListView1); }
  HWND Ok() const { return WindowHandle(Form1->Button1); }
  HWND Cancel() const { return WindowHandle(Form1->Button2); }
  HWND Clear() const { return WindowHandle(Form1->Button3); }

  // The list control's own selection.
  int SelectedRow() const {
    return static_cast<int>(
        SendMessageA(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }
  int RowCount() const { return static_cast<int>(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0)); }
  RECT RowRect(int i) const {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageA(List(), LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The captions of the rows, as the program keeps them.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int i = 0; i < Form1->ListView1->Count(); ++i) {
      const std::string& c = Form1->ListView1->Item(i)->Caption();
      keys.push_back(Form1->ListView1->Item(i)->Data ? c.substr(0, c.find(kLabelSeparator))
                                                     : "prompt");
    }
    return keys;
  }
  // The row that the program works on is the one selected, in the control.
  void ExpectSelectionOnWorkingRow() const {
    const int n = Form1->ListView1->Count();
    ASSERT_EQ(RowCount(), n);
    EXPECT_EQ(SelectedRow(), CaptureKey ? RowIndex[CaptureKey] : n - 1);
    int selected = 0;
    for (int i = 0; i < n; ++i) selected += Form1->ListView1->Item(i)->Selected();
    EXPECT_EQ(selected, 1);
  }

  TempDir dir;
  std::vector<Box> boxes;
  std::unique_ptr<Win32Backend> backend;
  std::unique_ptr<TApplication> app;

 private:
  UINT_PTR timer_ = 0;
};

const char kTwoRows[] = "[Controls]\r\nKey32=13\r\nKey65=66\r\n";

// ---------------------------------------------------------------- window

TEST_F(WinEditorTest, WindowAsDesigned) {
  Start();
  char cls[128] = {};
  GetClassNameA(Main(), cls, sizeof cls);
  EXPECT_STREQ(cls, "QV4 Controls Main Form");
  EXPECT_EQ(Text(Main()), "QV4 Controls");

  // The application title names the program apart from the caption: it is
  // the text of the window that owns the main form.
  EXPECT_EQ(GetWindow(Main(), GW_OWNER), backend->AppWindow());
  EXPECT_EQ(Text(backend->AppWindow()), "QV4 Keys Config");
  GetClassNameA(backend->AppWindow(), cls, sizeof cls);
  EXPECT_STREQ(cls, "QV4 Controls Application");

  const LONG style = GetWindowLongA(Main(), GWL_STYLE);
  for (LONG bit : {WS_THICKFRAME, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_CAPTION})
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  EXPECT_EQ(GetMenu(Main()), nullptr);
  EXPECT_EQ(GetClassLongPtrA(Main(), GCLP_HBRBACKGROUND),
            static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

  RECT client;
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.right, Form1->Scale(281));
  EXPECT_EQ(client.bottom, Form1->Scale(421));
  RECT window;
  GetWindowRect(Main(), &window);
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  // Tahoma, 11 pixels high at 96 dpi, for every control.
  for (HWND h : {List(), Ok(), Cancel(), Clear(), WindowHandle(Form1->Label1)}) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "Tahoma");
    EXPECT_EQ(font.lfHeight, -Form1->Scale(11));
  }

  char listClass[64] = {};
  GetClassNameA(List(), listClass, sizeof listClass);
  EXPECT_STREQ(listClass, "SysListView32");
  const LONG listStyle = GetWindowLongA(List(), GWL_STYLE);
  EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
  for (LONG bit : {LVS_OWNERDRAWFIXED, LVS_SINGLESEL, LVS_SHOWSELALWAYS})
    EXPECT_EQ(listStyle & bit, bit) << std::hex << bit;
  EXPECT_EQ(listStyle & LVS_EDITLABELS, 0);
  EXPECT_TRUE(GetWindowLongA(List(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(SendMessageA(List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);

  EXPECT_EQ(Text(Ok()), "OK");
  EXPECT_EQ(Text(Cancel()), "Cancel");
  EXPECT_EQ(Text(Clear()), "Clear");
  EXPECT_EQ(Text(WindowHandle(Form1->Label1)), "Note: to remove a key, press it twice.");
  // The list has the focus from the start, on the prompt row.
  EXPECT_EQ(GetFocus(), List());
  ExpectSelectionOnWorkingRow();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WinEditorTest, ControlsKeepTheCharacterSetOfTheirClass) {
  Start(kTwoRows);
  // The window layer takes each control's messages in place of its window
  // procedure; a window of the same class that nobody hooked says which
  // character set the control's own procedure expects.
  for (TControl* c : Form1->Controls()) {
    HWND h = WindowHandle(c);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    HWND plain = CreateWindowExA(0, cls, "", WS_CHILD, 0, 0, 10, 10, Main(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(plain, nullptr) << cls;
    EXPECT_EQ(IsWindowUnicode(h), IsWindowUnicode(plain)) << cls;
    DestroyWindow(plain);
  }
  // And the list still answers its own messages through it.
  EXPECT_EQ(RowCount(), 3);
  ExpectSelectionOnWorkingRow();
}

TEST_F(WinEditorTest, ColumnsShareTheListWidthAfterEveryResize) {
  Start(kTwoRows);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, GetWindowLongA(Main(), GWL_STYLE), FALSE,
                     GetWindowLongA(Main(), GWL_EXSTYLE));
  auto check = [&](int clientWidth, int clientHeight) {
    SetWindowPos(Main(), nullptr, 0, 0, clientWidth + frame.right - frame.left,
                 clientHeight + frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT lc;
    GetClientRect(List(), &lc);
    const int w = lc.right;
    EXPECT_EQ(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0), w / 2)
        << "client width " << clientWidth;
    EXPECT_EQ(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 1, 0), w - w / 2)
        << "client width " << clientWidth;
    // Anchors: the list follows both edges, OK and Cancel the right one.
    EXPECT_EQ(ClientRectIn(List(), Main()).right, clientWidth - Form1->Scale(8));
    EXPECT_EQ(ClientRectIn(Cancel(), Main()).right, clientWidth - Form1->Scale(8));
    EXPECT_EQ(ClientRectIn(Cancel(), Main()).bottom, clientHeight - Form1->Scale(8));
  };
  for (int width : {281, 282, 600, 300, 1001}) check(width, 421);

  // Restored from maximized straight to a small size: column 0 is wider
  // than the new list at first.
  check(250, 300);
  ShowWindow(Main(), SW_MAXIMIZE);
  Pump();
  RECT maxed;
  GetClientRect(Main(), &maxed);
  ASSERT_GT(maxed.right, 600);
  ShowWindow(Main(), SW_RESTORE);
  Pump();
  RECT lc;
  GetClientRect(List(), &lc);
  EXPECT_EQ(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0), lc.right / 2);
  EXPECT_EQ(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 1, 0), lc.right - lc.right / 2);
  EXPECT_LT(lc.right, 250);
  EXPECT_TRUE(boxes.empty());
}

// A player's keys: the 26 letters, the 10 digits and F1 to F4; each acts as
// the one after it.
std::vector<WORD> PlayerKeys() {
  std::vector<WORD> codes;
  for (WORD k = 'A'; k <= 'Z'; ++k) codes.push_back(k);
  for (WORD k = '0'; k <= '9'; ++k) codes.push_back(k);
  for (WORD k = VK_F1; k <= VK_F4; ++k) codes.push_back(k);
  return codes;
}
WORD TargetOf(size_t i) {
  const std::vector<WORD> codes = PlayerKeys();
  return codes[(i + 1) % codes.size()];
}
// The first `count` of them remapped.
std::string PlayerMap(size_t count) {
  const std::vector<WORD> codes = PlayerKeys();
  std::string ini = "[Controls]\r\n";
  for (size_t i = 0; i < count; ++i)
    ini += "Key" + std::to_string(codes[i]) + "=" + std::to_string(TargetOf(i)) + "\r\n";
  return ini;
}

TEST_F(WinEditorTest, ColumnsFollowTheVerticalScrollBarWithFortyKeysAndAfterClear) {
  // The split before the first show runs once: the horizontal bar the list
  // shows as it first redraws is gone before the columns are split.
  int splits = 0;
  Start(PlayerMap(40), [&splits] {
    TNotifyEvent split = Form1->ListView1->OnResize;
    Form1->ListView1->OnResize = [&splits, split](TObject* sender) {
      ++splits;
      split(sender);
    };
  });
  EXPECT_EQ(splits, 1) << "the columns' splits as the window first shows";
  ASSERT_EQ(RowCount(), 41);
  auto check = [&](bool vertical) {
    const LONG style = GetWindowLongA(List(), GWL_STYLE);
    EXPECT_EQ((style & WS_VSCROLL) != 0, vertical);
    EXPECT_EQ(style & WS_HSCROLL, 0) << "a horizontal scroll bar";
    RECT lc;
    GetClientRect(List(), &lc);
    const int w0 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0));
    const int w1 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_EQ(w0, lc.right / 2);
    EXPECT_EQ(w0 + w1, lc.right);
    // The prompt row is selected and wholly in view.
    const int prompt = RowCount() - 1;
    EXPECT_EQ(SelectedRow(), prompt);
    RECT row = RowRect(prompt);
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.bottom, lc.bottom);
  };
  {
    SCOPED_TRACE("forty keys");
    check(true);
  }
  Click(Clear(), Centre(Clear()));
  ASSERT_EQ(RowCount(), 1);
  {
    SCOPED_TRACE("after Clear");
    check(false);
  }
  EXPECT_TRUE(boxes.empty());
}

// The bar comes and goes while the window shows, from rows that captures
// add and remove: no resize of the window tells the list to split again.
TEST_F(WinEditorTest, ColumnsFollowTheVerticalScrollBarAsKeysAddAndRemoveRows) {
  const size_t startKeys = 10;
  Start(PlayerMap(startKeys));
  const int perPage = static_cast<int>(SendMessageA(List(), LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(perPage, static_cast<int>(startKeys) + 1);
  ASSERT_LT(perPage, 40) << "forty keys must run past the bottom";
  RECT start;
  GetClientRect(List(), &start);
  int barShown = 0, barGone = 0;
  bool lastBar = false;
  auto check = [&](const char* what, size_t key) {
    SCOPED_TRACE(std::string(what) + " of key " + std::to_string(PlayerKeys()[key]));
    const int rows = RowCount();
    ASSERT_EQ(rows, Form1->ListView1->Count());
    const LONG style = GetWindowLongA(List(), GWL_STYLE);
    const bool bar = (style & WS_VSCROLL) != 0;
    EXPECT_EQ(bar, rows > perPage) << rows << " rows";
    EXPECT_EQ(style & WS_HSCROLL, 0) << "a horizontal scroll bar";
    RECT lc;
    GetClientRect(List(), &lc);
    EXPECT_EQ(lc.right, start.right - (bar ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    EXPECT_EQ(lc.bottom, start.bottom);
    const int w0 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0));
    const int w1 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_EQ(w0, lc.right / 2);
    EXPECT_EQ(w0 + w1, lc.right);
    // The working row is selected and wholly in view.
    ExpectSelectionOnWorkingRow();
    const RECT row = RowRect(SelectedRow());
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.bottom, lc.bottom);
    barShown += bar && !lastBar;
    barGone += !bar && lastBar;
    lastBar = bar;
  };
  check("start", 0);
  ASSERT_FALSE(lastBar);

  // Remapped by hand, one key after another, up to forty.
  for (size_t i = startKeys; i < 40; ++i) {
    Tap(PlayerKeys()[i]);
    check("capture", i);
    Tap(TargetOf(i));
    check("remap", i);
    if (HasFailure()) break;
  }
  ASSERT_EQ(RowCount(), 41);
  EXPECT_EQ(KeyMap[VK_F4], 'A');
  EXPECT_EQ(barShown, 1);

  // Then removed again, the last first, each by pressing it twice.
  for (size_t i = 40; i-- > startKeys;) {
    Tap(PlayerKeys()[i]);
    check("capture", i);
    Tap(PlayerKeys()[i]);
    check("removal", i);
    if (HasFailure()) break;
  }
  EXPECT_EQ(RowCount(), static_cast<int>(startKeys) + 1);
  EXPECT_EQ(barGone, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WinEditorTest, WindowCannotBecomeSmallerThanTheDesignMinimum) {
  Start();
  SetWindowPos(Main(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT client;
  GetClientRect(Main(), &client);
  EXPECT_EQ(client.right, Form1->Scale(223));
  EXPECT_EQ(client.bottom, Form1->Scale(85));
  if (Form1->Scale(100) == 100) {
    // At 96 dpi the controls stand where the design says, without overlap.
    RECT list = ClientRectIn(List(), Main());
    EXPECT_EQ(list.right - list.left, 207);
    EXPECT_EQ(list.bottom - list.top, 19);
    EXPECT_EQ(ClientRectIn(Clear(), Main()).left, 8);
    EXPECT_EQ(ClientRectIn(Clear(), Main()).right, 73);
    EXPECT_EQ(ClientRectIn(Ok(), Main()).left, 79);
    EXPECT_EQ(ClientRectIn(Ok(), Main()).right, 144);
    EXPECT_EQ(ClientRectIn(Cancel(), Main()).left, 150);
    EXPECT_EQ(ClientRectIn(Cancel(), Main()).right, 215);
  }
}

// What the window looks like, in device pixels.
struct Look {
  RECT window, client;
  std::vector<RECT> controls;
  std::vector<LONG> fontHeights;
  int column0, column1, listClient;
  POINT minTrack;
  bool operator==(const Look& o) const {
    auto same = [](const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; };
    if (!same(window, o.window) || !same(client, o.client) || controls.size() != o.controls.size())
      return false;
    for (size_t i = 0; i < controls.size(); ++i)
      if (!same(controls[i], o.controls[i])) return false;
    return fontHeights == o.fontHeights && column0 == o.column0 && column1 == o.column1 &&
           listClient == o.listClient && minTrack.x == o.minTrack.x && minTrack.y == o.minTrack.y;
  }
};

TEST_F(WinEditorTest, DpiChangeScalesEverythingAndComesBackExactly) {
  Start(kTwoRows);
  if (Form1->Scale(96) != 96) GTEST_SKIP() << "the system is not at 96 dpi";
  auto look = [&] {
    Look l{};
    GetWindowRect(Main(), &l.window);
    GetClientRect(Main(), &l.client);
    for (TControl* c : Form1->Controls()) {
      l.controls.push_back(ClientRectIn(WindowHandle(c), Main()));
      LOGFONTA font{};
      GetObjectA(reinterpret_cast<HFONT>(SendMessageA(WindowHandle(c), WM_GETFONT, 0, 0)),
                 sizeof font, &font);
      l.fontHeights.push_back(font.lfHeight);
    }
    l.column0 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0));
    l.column1 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 1, 0));
    RECT lc;
    GetClientRect(List(), &lc);
    l.listClient = lc.right;
    MINMAXINFO info{};
    SendMessageA(Main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    l.minTrack = info.ptMinTrackSize;
    return l;
  };
  auto changeTo = [&](int dpi, RECT suggested) {
    SendMessageA(Main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump();
  };
  const Look at96 = look();
  const int frameWidth = (at96.window.right - at96.window.left) - at96.client.right;
  const int frameHeight = (at96.window.bottom - at96.window.top) - at96.client.bottom;

  // As the system suggests it: the client area scaled, the frame kept.
  const auto at = [](int design) { return MulDiv(design, 144, 96); };
  RECT suggested = at96.window;
  suggested.right = suggested.left + at(281) + frameWidth;
  suggested.bottom = suggested.top + at(421) + frameHeight;
  changeTo(144, suggested);
  const Look at144 = look();
  EXPECT_TRUE(EqualRect(&at144.window, &suggested));
  EXPECT_EQ(at144.client.right, at(281));
  EXPECT_EQ(at144.client.bottom, at(421));
  EXPECT_EQ(Form1->Scale(281), at(281));
  for (LONG h : at144.fontHeights) EXPECT_EQ(h, -at(11));
  // The list keeps its scaled distances to all four edges, the buttons to
  // the bottom.
  const RECT list = ClientRectIn(List(), Main());
  EXPECT_EQ(list.left, at(8));
  EXPECT_EQ(list.top, at(8));
  EXPECT_EQ(list.right, at144.client.right - at(8));
  EXPECT_EQ(list.bottom, at144.client.bottom - at(58));
  const RECT cancel = ClientRectIn(Cancel(), Main());
  EXPECT_EQ(cancel.right - cancel.left, at(65));
  EXPECT_EQ(cancel.bottom, at144.client.bottom - at(8));
  EXPECT_EQ(at144.column0, at144.listClient / 2);
  EXPECT_EQ(at144.column0 + at144.column1, at144.listClient);
  EXPECT_EQ(at144.minTrack.x, at(223) + frameWidth);
  EXPECT_EQ(at144.minTrack.y, at(85) + frameHeight);

  changeTo(96, at96.window);
  EXPECT_TRUE(look() == at96) << "back at 96 dpi, the window is as before";
  // Rows still paint and keys still reach the list.
  Tap('A');
  EXPECT_EQ(CaptureKey, 'A');
  EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------- keys

TEST_F(WinEditorTest, CaptureFlowsWithRealKeys) {
  Start();
  Tap('A');
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(CaptureKey, 'A');
  ExpectSelectionOnWorkingRow();
  Tap('B');
  EXPECT_EQ(KeyMap['A'], 'B');
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "prompt"}));
  ExpectSelectionOnWorkingRow();

  // The same key twice removes its remapping.
  Tap('A');
  Tap('A');
  EXPECT_EQ(KeyMap['A'], 'A');
  EXPECT_EQ(Keys(), (std::vector<std::string>{"prompt"}));

  // Esc cancels a capture and is not taken as a key.
  Tap('C');
  Tap(VK_ESCAPE);
  EXPECT_EQ(CaptureKey, 0);
  EXPECT_EQ(KeyMap['C'], 'C');
  EXPECT_EQ(Keys(), (std::vector<std::string>{"prompt"}));
  ExpectSelectionOnWorkingRow();
  EXPECT_EQ(GetFocus(), List());
}

TEST_F(WinEditorTest, EnterAndEscReachTheListAndPressNoButton) {
  Start();
  Tap(VK_RETURN);
  EXPECT_EQ(CaptureKey, VK_RETURN);
  Tap(VK_ESCAPE);
  Tap(VK_ESCAPE);
  Tap(VK_RETURN);
  Tap(VK_RETURN);
  EXPECT_TRUE(IsWindow(Main()));
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(CaptureKey, 0);
  EXPECT_FALSE(FileExists(dir.File("qv4.ini"))) << "OK was pressed";
  EXPECT_EQ(GetFocus(), List());
}

TEST_F(WinEditorTest, EnterPressesTheFocusedButtonOnly) {
  Start();
  SetFocus(Ok());
  Pump();
  Tap(VK_ESCAPE);  // on a button: nothing
  EXPECT_TRUE(IsWindow(Main()));
  SetFocus(Cancel());
  Pump();
  Tap(VK_RETURN);
  EXPECT_FALSE(IsWindow(Main())) << "Enter on the focused Cancel closes";
  EXPECT_FALSE(FileExists(dir.File("qv4.ini")));
}

TEST_F(WinEditorTest, ArrowsAndLettersNeverMoveTheSelection) {
  Start(kTwoRows);
  ASSERT_EQ(Keys(), (std::vector<std::string>{"Space", "A", "prompt"}));
  for (int vk : {VK_DOWN, VK_UP, VK_HOME, VK_END, VK_NEXT, VK_PRIOR, int('S'), int('A'), VK_UP}) {
    SCOPED_TRACE(vk);
    Tap(static_cast<WORD>(vk));
    ExpectSelectionOnWorkingRow();
  }
  // The list's own search by typed letters and selection requests from
  // outside the program pass the guard, which refuses them.
  const int before = SelectedRow();
  SendMessageA(List(), WM_CHAR, 'S', 0);
  SendMessageA(List(), WM_CHAR, 'A', 0);
  Pump();
  EXPECT_EQ(SelectedRow(), before);
  LVITEMA item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(List(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(SelectedRow(), before);
  ExpectSelectionOnWorkingRow();
}

TEST_F(WinEditorTest, MouseClickOnARowLeavesTheSelection) {
  Start(kTwoRows);
  const int prompt = 2;
  ASSERT_EQ(SelectedRow(), prompt);
  for (int row : {0, 1}) {
    RECT r = RowRect(row);
    Click(List(), POINT{r.left + 20, (r.top + r.bottom) / 2});
    EXPECT_EQ(SelectedRow(), prompt) << "clicked row " << row;
    EXPECT_EQ(SendMessageA(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), prompt);
  }
  // Below the last row.
  RECT list;
  GetClientRect(List(), &list);
  Click(List(), POINT{40, list.bottom - 10});
  ExpectSelectionOnWorkingRow();
  EXPECT_EQ(SelectedRow(), prompt);
  EXPECT_EQ(GetFocus(), List());
}

TEST_F(WinEditorTest, TabAndShiftTabAreKeyNineAndTheFocusStays) {
  Start();
  Tap(VK_TAB);
  EXPECT_EQ(GetFocus(), List());
  EXPECT_EQ(CaptureKey, VK_TAB);
  Tap(VK_TAB);
  EXPECT_EQ(CaptureKey, 0);
  EXPECT_EQ(KeyMap[VK_TAB], VK_TAB) << "Tab twice removes it";

  // Shift+Tab: Shift itself starts a capture, the Tab completes it.
  Tap(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(GetFocus(), List());
  EXPECT_EQ(KeyMap[VK_SHIFT], VK_TAB);
  EXPECT_EQ(CaptureKey, 0);

  // Ctrl+Tab goes to the list directly.
  Tap(VK_TAB, {VK_CONTROL});
  EXPECT_EQ(GetFocus(), List());
  EXPECT_EQ(KeyMap[VK_CONTROL], VK_TAB);
  ExpectSelectionOnWorkingRow();
}

TEST_F(WinEditorTest, TabMovesBetweenButtonsInTabOrder) {
  Start();
  SetFocus(Ok());
  Pump();
  Tap(VK_TAB);
  EXPECT_EQ(GetFocus(), Cancel());
  Tap(VK_TAB);
  EXPECT_EQ(GetFocus(), Clear());
  Tap(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(GetFocus(), Cancel());
  SetFocus(Clear());
  Pump();
  Tap(VK_TAB);
  EXPECT_EQ(GetFocus(), List()) << "after the last comes the first";
  EXPECT_EQ(CaptureKey, 0) << "arriving in the list is no key";
}

TEST_F(WinEditorTest, AltThenF4IsCapturedAndTheWindowStays) {
  Start();
  Key(VK_MENU, false);
  Key(VK_F4, false);
  Key(VK_F4, true);
  Key(VK_MENU, true);
  Pump();
  EXPECT_TRUE(IsWindow(Main()));
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(KeyMap[VK_MENU], VK_F4);

  // Alt alone and F10 alone: captured, and no menu mode is left behind.
  Tap(VK_MENU);
  Tap(VK_F10);
  EXPECT_EQ(KeyMap[VK_MENU], VK_F10);
  Tap(VK_F10);
  EXPECT_EQ(CaptureKey, VK_F10);
  Tap(VK_F10);
  EXPECT_EQ(CaptureKey, 0);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
  EXPECT_EQ(info.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE), 0u);
  EXPECT_EQ(GetFocus(), List());
  // Keys still reach the list.
  Tap('Q');
  EXPECT_EQ(CaptureKey, 'Q');
}

// ---------------------------------------------------------------- key names

TEST(OsKeyNameTest, NamesComeFromTheKeyboardLayoutByScanCode) {
  // The US layout; the scan codes of a US keyboard are read here from a
  // table, and the names through the wide-character call, so that neither
  // comes from the code under test.
  HKL us = LoadKeyboardLayoutA("00000409", KLF_ACTIVATE);
  ASSERT_NE(us, nullptr);
  const struct {
    uint8_t code;
    UINT scan;
  } keys[] = {{VK_SHIFT, 0x2A}, {VK_OEM_1, 0x27}, {VK_OEM_COMMA, 0x33},
              {VK_OEM_7, 0x28}, {VK_OEM_2, 0x35}, {VK_CAPITAL, 0x3A}};
  std::vector<std::string> seen;
  for (const auto& k : keys) {
    SCOPED_TRACE(static_cast<int>(k.code));
    ASSERT_EQ(MapVirtualKeyExW(k.code, MAPVK_VK_TO_VSC, us), k.scan);
    wchar_t wide[256] = {};
    ASSERT_GT(GetKeyNameTextW(static_cast<LONG>(k.scan << 16), wide, 256), 0);
    char name[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, nullptr);
    EXPECT_EQ(OsKeyName(k.code), name);
    EXPECT_EQ(KeyName(k.code), name);
    for (const auto& other : seen) EXPECT_NE(other, name) << "two keys, one name";
    seen.push_back(name);
  }
  // A code without a scan code has no name.
  EXPECT_EQ(MapVirtualKeyExW(0x07, MAPVK_VK_TO_VSC, us), 0u);
  EXPECT_EQ(OsKeyName(0x07), "");
}

// ---------------------------------------------------------------- closing

TEST_F(WinEditorTest, EveryWayOfClosingEndsTheLoopAndOnlyOkSaves) {
  enum Way { kCloseBox, kCancelClick, kTaskbarClose, kOkClick };
  for (Way way : {kCloseBox, kCancelClick, kTaskbarClose, kOkClick}) {
    SCOPED_TRACE(way);
    Start(kTwoRows);
    const std::string before = ReadBytes(dir.File("qv4.ini"));
    Tap('Z');
    Tap('Y');
    switch (way) {
      case kCloseBox:
        PostMessageA(Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case kCancelClick:
        Click(Cancel(), Centre(Cancel()), false);
        break;
      case kTaskbarClose:
        PostMessageA(backend->AppWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case kOkClick:
        Click(Ok(), Centre(Ok()), false);
        break;
    }
    // Run serves what is left and returns once the window has closed.
    backend->Run(Form1);
    EXPECT_FALSE(IsWindow(Main()));
    // The windows are gone, the peers not yet: none keeps its window, nor
    // anything freed with it (the heap check after the test sees writes).
    for (const TControl* c :
         std::initializer_list<const TControl*>{Form1, Form1->ListView1, Form1->Button1,
                                                Form1->Button2, Form1->Button3, Form1->Label1})
      EXPECT_EQ(WindowHandle(c), nullptr) << c->Caption();
    if (way == kOkClick)
      EXPECT_NE(ReadBytes(dir.File("qv4.ini")).find("Key90=89"), std::string::npos);
    else EXPECT_EQ(ReadBytes(dir.File("qv4.ini")), before);
    app.reset();
    backend.reset();
    Pump();
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WinEditorTest, MinimizingHidesTheFormBehindTheTaskbarButton) {
  Start();
  SendMessageA(Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Pump();
  EXPECT_TRUE(IsIconic(backend->AppWindow()));
  EXPECT_FALSE(IsWindowVisible(Main()));
  SendMessageA(backend->AppWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_FALSE(IsIconic(Main()));
  EXPECT_EQ(GetFocus(), List()) << "the list has the focus again";
}

// ---------------------------------------------------------------- errors

TEST_F(WinEditorTest, ErrorInAHandlerShowsTheBoxOverTheWindowAndTheProgramGoesOn) {
  Start();
  Form1->Button3->OnClick = [](TObject*) {
    throw EIniFileException("Unable to write to C:\\x\\qv4.ini");
  };
  Click(Clear(), Centre(Clear()));
  ASSERT_EQ(boxes.size(), 1u);
  const Box& box = boxes[0];
  EXPECT_EQ(box.title, "QV4 Keys Config");
  EXPECT_EQ(box.text, "Unable to write to C:\\x\\qv4.ini.");
  EXPECT_EQ(box.owner, Main());
  EXPECT_TRUE(box.ownerDisabled) << "the box is modal";
  EXPECT_TRUE(box.errorIcon);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK"}));
  Pump();
  EXPECT_TRUE(IsWindow(Main()));
  EXPECT_TRUE(IsWindowEnabled(Main()));
}

TEST_F(WinEditorTest, ErrorInFormCreateShowsTheBoxBeforeTheWindowAndRowsStillLoad) {
  // A folder where the language file would go: its template cannot be written.
  ASSERT_TRUE(CreateDirectoryA(dir.File("qv4lang.ini").c_str(), nullptr));
  Start(kTwoRows);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "QV4 Keys Config");
  EXPECT_EQ(boxes[0].text, "Unable to write to " + dir.File("qv4lang.ini") + ".");
  EXPECT_EQ(boxes[0].owner, Main());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Space", "A", "prompt"}));
  EXPECT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(GetFocus(), List());
}

// ---------------------------------------------------------------- painting

// Pixels of a rectangle of the list as it shows on screen.
class Pixels {
 public:
  Pixels(HWND hwnd, const RECT& r) : r_(r) {
    HDC dc = GetDC(hwnd);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels_.push_back(GetPixel(dc, x, y));
    ReleaseDC(hwnd, dc);
  }
  int Count(COLORREF c, int left, int right) const {
    int n = 0;
    const int w = r_.right - r_.left;
    for (size_t i = 0; i < pixels_.size(); ++i) {
      const int x = r_.left + static_cast<int>(i) % w;
      n += x >= left && x < right && pixels_[i] == c;
    }
    return n;
  }

 private:
  RECT r_;
  std::vector<COLORREF> pixels_;
};

TEST_F(WinEditorTest, RowsPaintAsThePainterSays) {
  Start(kTwoRows);
  RedrawWindow(List(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW),
                 shadow = GetSysColor(COLOR_BTNSHADOW);
  const int w0 = static_cast<int>(SendMessageA(List(), LVM_GETCOLUMNWIDTH, 0, 0));

  // The selected prompt row: highlighted from L+2 to the right edge, the
  // strip in front of it in the list's colour, no grey.
  RECT prompt = RowRect(2);
  Pixels p(List(), prompt);
  const int height = prompt.bottom - prompt.top;
  EXPECT_EQ(p.Count(window, prompt.left, prompt.left + 2), 2 * height);
  EXPECT_GT(p.Count(highlight, prompt.left + 2, prompt.right),
            (prompt.right - prompt.left - 2) * height / 2);
  EXPECT_EQ(p.Count(shadow, prompt.left, prompt.right), 0);

  // An unselected key row: no highlight; the code parts in grey, ending 15
  // pixels left of each cell's right edge (the ink of ")" may touch the
  // pixel at the edge itself).
  RECT row = RowRect(1);
  Pixels k(List(), row);
  EXPECT_EQ(k.Count(highlight, row.left, row.right), 0);
  EXPECT_GT(k.Count(shadow, row.left + w0 - 40, row.left + w0 - 15), 0) << "code of A";
  EXPECT_EQ(k.Count(shadow, row.left + w0 - 14, row.left + w0), 0);
  EXPECT_GT(k.Count(shadow, row.right - 40, row.right - 15), 0) << "code of B";
  EXPECT_EQ(k.Count(shadow, row.right - 14, row.right), 0);
  EXPECT_GT(k.Count(window, row.left, row.right),
            (row.right - row.left) * (row.bottom - row.top) / 2);

  // Once selected (a capture of A), the same row is highlighted, no grey.
  Tap('A');
  RedrawWindow(List(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  Pixels s(List(), row);
  EXPECT_GT(s.Count(highlight, row.left + 2, row.right),
            (row.right - row.left - 2) * (row.bottom - row.top) / 2);
  EXPECT_EQ(s.Count(shadow, row.left, row.right), 0);
}

}  // namespace
