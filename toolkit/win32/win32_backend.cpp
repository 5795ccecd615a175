#include "win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

const char kAppWindowClass[] = "QV4 Controls Application";

// The layer's own messages. Registered, so that they meet neither the
// program's range (WM_APP) nor that of the system's controls (WM_USER).
UINT Registered(const char* name) {
  const UINT msg = RegisterWindowMessageA(name);
  if (!msg) throw std::runtime_error("Cannot register a window message");
  return msg;
}
// Posted to a list after it lost the focus to another control of its
// window: the focus change is complete by then, so OnExit may move the
// focus back.
UINT WmListExit() {
  static const UINT msg = Registered("QV4 Toolkit List Exit");
  return msg;
}
// Posted to the application window when it was activated: passes the
// activation on to the main form (or its modal box).
UINT WmActivateMain() {
  static const UINT msg = Registered("QV4 Toolkit Activate Main");
  return msg;
}
// Posted to a list whose client area changed: runs OnResize.
UINT WmListResize() {
  static const UINT msg = Registered("QV4 Toolkit List Resize");
  return msg;
}
// Control IDs start above IDOK and IDCANCEL, which the platform sends for
// Enter and Esc in dialogs.
constexpr int kFirstControlId = 100;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// The program's icon in both sizes the desktop shows, each from its own
// image in the icon resource, so the small one is not a scaled-down copy.
void SetClassIcons(WNDCLASSEXA& wc) {
  const auto load = [](int cx, int cy) {
    return static_cast<HICON>(LoadImageA(Instance(), "MAINICON", IMAGE_ICON, GetSystemMetrics(cx),
                                         GetSystemMetrics(cy), LR_DEFAULTCOLOR | LR_SHARED));
  };
  wc.hIcon = load(SM_CXICON, SM_CYICON);
  wc.hIconSm = load(SM_CXSMICON, SM_CYSMICON);
  if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
}

// The DPI of the monitor a window is on, where the system knows it per
// monitor (Windows 10 and later); 0 elsewhere. Looked up at run time, so
// the program still starts on older systems.
UINT WindowDpi(HWND hwnd) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  return fn ? fn(hwnd) : 0;
}

TShiftState ShiftNow() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- peers

class Win32Control : public virtual TControlPeer {
 public:
  Win32Control(Win32Backend* backend, TControl* control) : backend_(backend), control_(control) {}
  ~Win32Control() override {
    if (hwnd_) {
      HWND h = hwnd_;
      Unhook();
      DestroyWindow(h);
    }
  }

  void SetText(const std::string& text) override {
    if (hwnd_) SetWindowTextA(hwnd_, text.c_str());
  }
  void SetBounds(const TRect& r) override {
    if (hwnd_)
      SetWindowPos(hwnd_, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetFocus() override {
    if (hwnd_) ::SetFocus(hwnd_);
  }
  bool Focused() const override { return hwnd_ && GetFocus() == hwnd_; }

  HWND hwnd() const { return hwnd_; }
  TControl* control() const { return control_; }

  // What makes a control's window: class and styles, per kind.
  struct WindowArgs {
    const char* className;
    DWORD style, exStyle;
  };
  virtual WindowArgs Args() const = 0;
  // Makes the control's window, subclassed so that keys and focus reach
  // this peer, in the control's font.
  void CreateChild(HWND parent, int id, const TRect& r, HFONT font) {
    const WindowArgs a = Args();
    HWND hwnd = CreateWindowExA(
        a.exStyle, a.className, control_->Caption().c_str(), WS_CHILD | WS_VISIBLE | a.style,
        r.Left, r.Top, r.Width(), r.Height(), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    if (!hwnd) throw std::runtime_error("Cannot create a control window");
    if (!SetWindowSubclass(hwnd, &Win32Control::SubclassProc, 1,
                           reinterpret_cast<DWORD_PTR>(this))) {
      DestroyWindow(hwnd);
      throw std::runtime_error("Cannot subclass a control window");
    }
    hwnd_ = hwnd;
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    Created();
  }
  // Once all controls of the window exist.
  virtual void AllCreated() {}

  // Messages of the parent window that concern this control.
  virtual bool Notify(NMHDR*, LRESULT*) { return false; }
  // The window was just made.
  virtual void Created() {}
  virtual void Command(int) {}
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

 protected:
  virtual LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) {
    if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wp == VK_TAB && TabNavigates()) {
      swallowChar_ = true;
      backend_->Navigate(control_->Owner(), hwnd_, GetKeyState(VK_SHIFT) < 0);
      return 0;
    }
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) swallowChar_ = false;
    if ((msg == WM_CHAR || msg == WM_SYSCHAR) && swallowChar_) return 0;
    return DefSubclassProc(hwnd_, msg, wp, lp);
  }

  // Tab without Ctrl or Alt moves the focus.
  static bool TabNavigates() { return GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0; }

  void Unhook() {
    if (hwnd_) RemoveWindowSubclass(hwnd_, &Win32Control::SubclassProc, 1);
    hwnd_ = nullptr;
  }

  Win32Backend* backend_;
  TControl* control_;
  HWND hwnd_ = nullptr;
  bool swallowChar_ = false;  // the char of a key-down that was taken

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                       DWORD_PTR ref) {
    auto* self = reinterpret_cast<Win32Control*>(ref);
    if (msg == WM_NCDESTROY) {
      self->Unhook();
      return DefSubclassProc(hwnd, msg, wp, lp);
    }
    return self->Message(msg, wp, lp);
  }
};

class Win32Button : public Win32Control {
 public:
  using Win32Control::Win32Control;
  WindowArgs Args() const override { return {"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0}; }

  void Command(int code) override {
    if (code != BN_CLICKED) return;
    auto* button = static_cast<TButton*>(control_);
    Application->Dispatch([&] { button->Click(); });
  }

 protected:
  LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) override {
    // No button is a default button: Enter presses the one that has the
    // focus, as Space does.
    if (msg == WM_KEYDOWN && wp == VK_RETURN) {
      swallowChar_ = true;
      SendMessageA(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd_));
      return 0;
    }
    return Win32Control::Message(msg, wp, lp);
  }
};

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

class Win32ListView : public Win32Control, public TListViewPeer {
 public:
  Win32ListView(Win32Backend* backend, TListView* list)
      : Win32Control(backend, list), list_(list) {}

  WindowArgs Args() const override {
    return {WC_LISTVIEWA,
            WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
            WS_EX_CLIENTEDGE};
  }
  void Created() override {
    SendMessageA(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumns();
  }
  // The list's first sizing, then the rows of the start.
  void AllCreated() override {
    Resized();
    BeginFirstBuild();
  }

  void InsertRow(int index) override {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  void DeleteRow(int index) override { SendMessageA(hwnd_, LVM_DELETEITEM, index, 0); }
  void DeleteAllRows() override { SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0); }
  void RowChanged(int index) override {
    // Before the first show nothing has been painted: the whole list paints
    // once it shows.
    if (building_) return;
    SendMessageA(hwnd_, LVM_REDRAWITEMS, index, index);
  }
  bool RowSelected(int index) const override {
    return hwnd_ && (SendMessageA(hwnd_, LVM_GETITEMSTATE, index, LVIS_SELECTED) & LVIS_SELECTED);
  }
  void SelectRow(int index, bool selected) override {
    // The list deselects the others itself; each change passes the guard.
    LVITEMA item{};
    item.stateMask = selected ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    SendMessageA(hwnd_, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
  }
  void MakeRowVisible(int index, bool partialOK) override {
    if (building_) {
      // The list cannot scroll before it shows: it scrolls once it does.
      visibleRow_ = index;
      visiblePartialOK_ = partialOK;
      return;
    }
    SendMessageA(hwnd_, LVM_ENSUREVISIBLE, index, partialOK ? TRUE : FALSE);
  }
  int ColumnWidth(int i) const override {
    return static_cast<int>(SendMessageA(hwnd_, LVM_GETCOLUMNWIDTH, i, 0));
  }
  void SetColumnWidth(int i, int width) override {
    // Negative widths ask the list to size the column to its contents.
    SendMessageA(hwnd_, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(std::max(0, width), 0));
  }
  void SetColumnCaption(int i, const std::string& text) override {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT;
    column.pszText = const_cast<char*>(text.c_str());
    SendMessageA(hwnd_, LVM_SETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  int ClientWidth() const override {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return r.right - r.left;
  }
  void HideHorzScrollBar() override {
    if (hwnd_) ShowScrollBar(hwnd_, SB_HORZ, FALSE);
  }

  void AddColumns() {
    for (size_t i = 0; i < list_->Columns.size(); ++i) {
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      column.pszText = const_cast<char*>(list_->Columns[i].Caption.c_str());
      column.cx = list_->Owner()->Scale(list_->Columns[i].Width);
      column.iSubItem = static_cast<int>(i);
      SendMessageA(hwnd_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
  }

  // Runs OnResize whenever the client area changed: a new outer size, or a
  // scroll bar that came or went. The handler's own changes may bring it
  // back here; it sets the same widths then, so this settles.
  // Until the window is first shown the list neither paints nor sizes its
  // scroll bars: the rows of the start-up go in at the cost of the data.
  void BeginFirstBuild() {
    building_ = true;
    SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
  }
  // Before the window shows: scroll bars, the column split that follows
  // them and the row last asked to be in view, all while nothing paints.
  void EndFirstBuild() {
    if (!building_) return;
    building_ = false;
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    // The handler's own changes may take a scroll bar away again: settle
    // the split here, while a repeat run costs nothing visible, rather than
    // once the window shows.
    for (int pass = 0; pass < 3 && Resized(); ++pass) {
    }
    if (visibleRow_ >= 0 && visibleRow_ < list_->Count())
      SendMessageA(hwnd_, LVM_ENSUREVISIBLE, visibleRow_, visiblePartialOK_ ? TRUE : FALSE);
    visibleRow_ = -1;
  }

  // Whether the client size had changed since the last run.
  bool Resized() {
    RECT r{};
    GetClientRect(hwnd_, &r);
    const SIZE size{r.right - r.left, r.bottom - r.top};
    if (size.cx == size_.cx && size.cy == size_.cy) return false;
    size_ = size;
    if (list_->OnResize) Application->Dispatch([&] { list_->OnResize(list_); });
    return true;
  }

  bool Notify(NMHDR* hdr, LRESULT* result) override {
    switch (hdr->code) {
      case LVN_ITEMCHANGING: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        if (!(nm->uChanged & LVIF_STATE)) return false;
        TListItem* item =
            nm->iItem >= 0 && nm->iItem < list_->Count() ? list_->Item(nm->iItem) : nullptr;
        bool allow = true;
        Application->Dispatch([&] { allow = list_->CanChange(item, ctState); });
        *result = allow ? FALSE : TRUE;
        return true;
      }
      case LVN_GETDISPINFOA: {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(hdr);
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
          std::string text = CellText(info->item.iItem, info->item.iSubItem);
          size_t n = std::min(text.size(), static_cast<size_t>(info->item.cchTextMax - 1));
          std::memcpy(info->item.pszText, text.data(), n);
          info->item.pszText[n] = '\0';
        }
        *result = 0;
        return true;
      }
      default:
        return false;
    }
  }

  void DrawItem(DRAWITEMSTRUCT* dis) override {
    const int index = static_cast<int>(dis->itemID);
    if (index < 0 || index >= list_->Count() || !list_->OnDrawItem) return;
    const int saved = SaveDC(dis->hDC);
    SelectObject(dis->hDC, reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
    DCCanvas canvas(dis->hDC);
    canvas.Brush.SetColor(clWindow);
    canvas.Font.Color = clWindowText;
    const TRect rect{dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom};
    TCanvas* before = list_->Canvas;
    list_->Canvas = &canvas;
    Application->Dispatch(
        [&] { list_->OnDrawItem(list_, list_->Item(index), rect, dis->itemState); });
    list_->Canvas = before;
    RestoreDC(dis->hDC, saved);
  }

 protected:
  LRESULT Message(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        if (wp == VK_TAB && TabNavigates()) break;  // the window's focus navigation
        swallowChar_ = false;
        uint16_t key = static_cast<uint16_t>(wp);
        if (list_->OnKeyDown)
          Application->Dispatch([&] { list_->OnKeyDown(list_, key, ShiftNow()); });
        if (key == 0) {
          // Taken: neither the list nor the window sees it, nor its char,
          // nor its key-up (which after Alt or F10 would enter the menu).
          taken_.set(wp & 0xFF);
          swallowChar_ = true;
          return 0;
        }
        return DefSubclassProc(hwnd_, msg, key, lp);
      }
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (taken_.test(wp & 0xFF)) {
          taken_.reset(wp & 0xFF);
          return 0;
        }
        break;
      case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wp);
        if (to && to != hwnd_ && IsChild(GetParent(hwnd_), to))
          PostMessageA(hwnd_, WmListExit(), 0, 0);
        break;
      }
      case WM_SIZE: {
        LRESULT r = DefSubclassProc(hwnd_, msg, wp, lp);
        // Scroll bars come and go while the list is in the middle of its
        // own work, which it does not expect to be entered again: the
        // handler runs once that work is done.
        if (!resizePending_) {
          resizePending_ = true;
          PostMessageA(hwnd_, WmListResize(), 0, 0);
        }
        return r;
      }
      default:
        if (msg == WmListExit()) {
          if (list_->OnExit) Application->Dispatch([&] { list_->OnExit(list_); });
          return 0;
        }
        if (msg == WmListResize()) {
          resizePending_ = false;
          Resized();
          return 0;
        }
        break;
    }
    return Win32Control::Message(msg, wp, lp);
  }

 private:
  std::string CellText(int row, int column) const {
    if (row < 0 || row >= list_->Count()) return {};
    TListItem* item = list_->Item(row);
    if (column == 0) return item->Caption();
    const auto& sub = item->SubItems();
    return column - 1 < static_cast<int>(sub.size()) ? sub[column - 1] : std::string();
  }

  TListView* list_;
  SIZE size_{-1, -1};
  bool resizePending_ = false;
  bool building_ = false;
  int visibleRow_ = -1;
  bool visiblePartialOK_ = false;
  std::bitset<256> taken_;
};

class Win32Form : public Win32Control, public TFormPeer {
 public:
  Win32Form(Win32Backend* backend, TForm* form, int dpi)
      : Win32Control(backend, form), form_(form), dpi_(dpi) {}
  // Its window is made by Create, from the form's parameters.
  WindowArgs Args() const override { return {nullptr, 0, 0}; }
  ~Win32Form() override {
    if (backend_->running_ == form_) backend_->running_ = nullptr;
    if (hwnd_) {
      SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
      DestroyWindow(hwnd_);
      hwnd_ = nullptr;
    }
    if (font_) DeleteObject(font_);
  }

  // The font of the window and all its controls, at the window's DPI.
  HFONT Font() {
    if (!font_) font_ = MakeFont();
    return font_;
  }

  int ClientWidth() const override { return ClientRect().right; }
  int ClientHeight() const override { return ClientRect().bottom; }
  int WindowWidth() const override {
    RECT r = WindowRect();
    return r.right - r.left;
  }
  int WindowHeight() const override {
    RECT r = WindowRect();
    return r.bottom - r.top;
  }
  // Kept as the client area it leaves, at the DPI of the moment, so that it
  // follows the window to a monitor with another DPI and back exactly.
  void SetMinWindowSize(int width, int height) override {
    minClientWidth_ = width - (WindowWidth() - ClientWidth());
    minClientHeight_ = height - (WindowHeight() - ClientHeight());
    minDpi_ = dpi_;
  }
  int Dpi() const override { return dpi_; }
  int Scale(int designPixels) const { return ScalePixels(designPixels, dpi_); }
  void Close() override {
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  }

  void Create(const TCreateParams& params, HWND owner, const char* className, DWORD style,
              DWORD exStyle) {
    RECT r{0, 0, Scale(params.Width), Scale(params.Height)};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    HWND hwnd = CreateWindowExA(exStyle, className, params.Caption.c_str(), style, x, y, w, h,
                                owner, nullptr, Instance(), this);
    if (!hwnd) throw std::runtime_error("Cannot create the main window");
    // The monitor may have another DPI than the system's: size the window
    // for it before the controls are made.
    const int dpi = static_cast<int>(WindowDpi(hwnd));
    if (dpi > 0 && dpi != dpi_) {
      dpi_ = dpi;
      const int fw = WindowWidth() - ClientWidth(), fh = WindowHeight() - ClientHeight();
      const int cw = Scale(params.Width) + fw, ch = Scale(params.Height) + fh;
      SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - cw) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - ch) / 2, cw, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* self = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      self->hwnd_ = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Form*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      self->hwnd_ = nullptr;
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    return self->FormMessage(msg, wp, lp);
  }

  bool ready = false;  // the controls exist

 private:
  RECT ClientRect() const {
    RECT r{};
    if (hwnd_) GetClientRect(hwnd_, &r);
    return r;
  }
  RECT WindowRect() const {
    RECT r{};
    if (hwnd_) GetWindowRect(hwnd_, &r);
    return r;
  }

  HFONT MakeFont() const {
    return CreateFontA(-Scale(form_->FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, form_->FontName.c_str());
  }

  // The window moved to a monitor with another DPI (or that monitor's DPI
  // changed): font, layout and minimum size follow, and the window takes
  // the rectangle the system suggests.
  void DpiChanged(int dpi, const RECT& suggested) {
    if (dpi > 0 && dpi != dpi_) {
      dpi_ = dpi;
      HFONT old = font_;
      font_ = MakeFont();
      SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      for (TControl* c : form_->Controls())
        if (HWND h = WindowHandle(c))
          SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
      if (old) DeleteObject(old);
    }
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The client area may have kept its size; the layout still changed.
    form_->ClientResized();
  }

  Win32Control* ChildPeer(HWND child) const {
    for (TControl* c : form_->Controls())
      if (auto* p = dynamic_cast<Win32Control*>(c->Peer()); p && p->hwnd() == child) return p;
    return nullptr;
  }

  HWND FirstInTabOrder() const {
    const auto order = form_->TabList();
    return order.empty() ? nullptr : WindowHandle(order.front());
  }

  LRESULT FormMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_GETMINMAXINFO: {
        if (minDpi_ == 0) return 0;
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x =
            ScalePixels(minClientWidth_, dpi_, minDpi_) + WindowWidth() - ClientWidth();
        info->ptMinTrackSize.y =
            ScalePixels(minClientHeight_, dpi_, minDpi_) + WindowHeight() - ClientHeight();
        return 0;
      }
      case WM_DPICHANGED:
        DpiChanged(LOWORD(wp), *reinterpret_cast<const RECT*>(lp));
        return 0;
      case WM_SIZE:
        if (ready && wp != SIZE_MINIMIZED) form_->ClientResized();
        return 0;
      case WM_ACTIVATE:
        // Like a dialog, the window keeps its focused control while it is
        // inactive; the first activation focuses the first in tab order.
        if (LOWORD(wp) == WA_INACTIVE) {
          HWND focus = GetFocus();
          if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        } else if (!HIWORD(wp)) {
          HWND to = lastFocus_ && IsWindow(lastFocus_) ? lastFocus_ : FirstInTabOrder();
          if (to) ::SetFocus(to);
        }
        return 0;
      case WM_SYSCOMMAND:
        // The application window stands for the program on the taskbar:
        // minimizing the main form hides it and minimizes that window.
        if ((wp & 0xFFF0) == SC_MINIMIZE && backend_->AppWindow() &&
            GetWindow(hwnd_, GW_OWNER) == backend_->AppWindow()) {
          ShowWindow(hwnd_, SW_HIDE);
          ShowWindow(backend_->AppWindow(), SW_MINIMIZE);
          return 0;
        }
        break;
      case WM_COMMAND:
        if (lp) {
          if (Win32Control* p = ChildPeer(reinterpret_cast<HWND>(lp))) p->Command(HIWORD(wp));
          return 0;
        }
        break;
      case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        LRESULT result = 0;
        if (Win32Control* p = ChildPeer(hdr->hwndFrom); p && p->Notify(hdr, &result)) return result;
        break;
      }
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (Win32Control* p = ChildPeer(dis->hwndItem)) {
          p->DrawItem(dis);
          return TRUE;
        }
        break;
      }
      case WM_DESTROY:
        if (backend_->running_ == form_) PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wp, lp);
  }

  TForm* form_;
  int dpi_;
  HFONT font_ = nullptr;
  int minClientWidth_ = 0, minClientHeight_ = 0, minDpi_ = 0;
  HWND lastFocus_ = nullptr;
};

HWND WindowHandle(const TControl* control) {
  auto* peer = control ? dynamic_cast<Win32Control*>(control->Peer()) : nullptr;
  return peer ? peer->hwnd() : nullptr;
}

// ---------------------------------------------------------------- backend

Win32Backend::Win32Backend() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;
  SetBackend(this);
}

Win32Backend::~Win32Backend() {
  if (appWnd_) DestroyWindow(appWnd_);
  SetBackend(nullptr);
}

void Win32Backend::EnsureAppWindow() {
  if (appWnd_) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Win32Backend::AppWndProc;
  wc.hInstance = Instance();
  SetClassIcons(wc);
  wc.lpszClassName = kAppWindowClass;
  // A first application window of this process may have registered it.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the application window class");
  // No size: only its taskbar button shows, under the application title.
  appWnd_ = CreateWindowExA(0, kAppWindowClass, appTitle_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, Instance(), this);
  if (!appWnd_) throw std::runtime_error("Cannot create the application window");
  SetWindowLongPtrA(appWnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK Win32Backend::AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  HWND main = self && self->running_ ? WindowHandle(self->running_) : nullptr;
  switch (msg) {
    case WM_CLOSE:
      // Close on the taskbar button closes the program's main window.
      if (main) PostMessageA(main, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_RESTORE && main && IsIconic(hwnd)) {
        // Back from the taskbar: the main form shows again.
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        ShowWindow(main, SW_SHOW);
        SetForegroundWindow(main);
        return r;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && main) PostMessageA(hwnd, WmActivateMain(), 0, 0);
      return 0;
    default:
      if (msg == WmActivateMain()) {
        if (main && GetActiveWindow() == hwnd && !IsIconic(hwnd)) {
          HWND to = IsWindowEnabled(main) ? main : GetLastActivePopup(main);
          if (to && IsWindowVisible(to)) SetActiveWindow(to);
        }
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

void Win32Backend::SetAppTitle(const std::string& title) {
  appTitle_ = title;
  if (appWnd_) SetWindowTextA(appWnd_, title.c_str());
}

void Win32Backend::CreateWindows(TForm* form, const TCreateParams& params) {
  EnsureAppWindow();

  char className[sizeof params.WinClassName + 1] = {};
  std::memcpy(className, params.WinClassName, sizeof params.WinClassName);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &Win32Form::WndProc;
  wc.hInstance = Instance();
  SetClassIcons(wc);
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(form->Color + 1));
  wc.lpszClassName = className;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the window class");

  auto owned = std::make_unique<Win32Form>(this, form, dpi_);
  Win32Form* formPeer = owned.get();
  const DWORD style = params.Style ? params.Style : WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  formPeer->Create(params, appWnd_, className, style, params.ExStyle | WS_EX_CONTROLPARENT);
  form->AttachPeer(std::move(owned));
  HWND parent = formPeer->hwnd();
  HFONT font = formPeer->Font();
  SendMessageA(parent, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  int id = kFirstControlId;
  std::vector<Win32Control*> made;
  for (TControl* c : form->Controls()) {
    std::unique_ptr<TControlPeer> peer = c->MakePeer(*this);
    auto* child = dynamic_cast<Win32Control*>(peer.get());
    if (!child) throw std::runtime_error("A control of no kind this backend makes");
    child->CreateChild(parent, id++, form->ControlBounds(c), font);
    c->AttachPeer(std::move(peer));
    made.push_back(child);
  }
  formPeer->ready = true;
  for (Win32Control* child : made) child->AllCreated();
}

std::unique_ptr<TControlPeer> Win32Backend::MakeListView(TListView* list) {
  return std::make_unique<Win32ListView>(this, list);
}
std::unique_ptr<TControlPeer> Win32Backend::MakeButton(TButton* button) {
  return std::make_unique<Win32Button>(this, button);
}
std::unique_ptr<TControlPeer> Win32Backend::MakeLabel(TLabel* label) {
  return std::make_unique<Win32Label>(this, label);
}

void Win32Backend::Show(TForm* form) {
  running_ = form;
  HWND hwnd = WindowHandle(form);
  for (TControl* c : form->Controls())
    if (auto* list = dynamic_cast<Win32ListView*>(c->Peer())) list->EndFirstBuild();
  if (appWnd_) ShowWindow(appWnd_, SW_SHOWNOACTIVATE);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // No UpdateWindow: the loop paints the window once it runs. Under Wine
  // the window is exposed again once it is mapped, and rows painted before
  // that would be painted twice.
  SetForegroundWindow(hwnd);
}

void Win32Backend::Run(TForm* mainForm) {
  if (!WindowHandle(mainForm)) return;  // closed before the loop began
  Show(mainForm);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  running_ = nullptr;
}

void Win32Backend::ShowErrorBox(const std::string& title, const std::string& text) {
  HWND owner = nullptr;
  if (Application && Application->MainForm()) owner = WindowHandle(Application->MainForm());
  MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

bool Win32Backend::KeyHeld(int virtualKey) const { return GetKeyState(virtualKey) < 0; }

void Win32Backend::Navigate(TForm* form, HWND from, bool backwards) {
  std::vector<TControl*> order;
  for (TControl* c : form->TabList()) {
    HWND h = WindowHandle(c);
    if (h && IsWindowVisible(h) && IsWindowEnabled(h)) order.push_back(c);
  }
  if (order.empty()) return;
  const int n = static_cast<int>(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (WindowHandle(order[i]) == from) at = i;
  const int next = at < 0 ? 0 : (at + (backwards ? n - 1 : 1)) % n;
  ::SetFocus(WindowHandle(order[static_cast<size_t>(next)]));
}
