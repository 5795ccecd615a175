// The peer of a list view: an owner-drawn SysListView32 in report view with
// one selection, whose changes and keys become the list's events.
#include "win32_peers.h"

#include <algorithm>
#include <bitset>
#include <cstring>

using win32_peers::ShiftNow;
using win32_peers::WmListExit;
using win32_peers::WmListResize;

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
    hidesHorzBar_ = true;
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
  void BeforeFirstShow() override { EndFirstBuild(); }
  void EndFirstBuild() {
    if (!building_) return;
    building_ = false;
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    // Redrawing again, the list gives itself the scroll bars its rows need;
    // with a vertical one, the columns split for the width without it show a
    // horizontal one too. A program that hides that bar on every split would
    // take it away on the next: taken away now, the split runs once.
    if (hidesHorzBar_) ShowScrollBar(hwnd_, SB_HORZ, FALSE);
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
      case LVN_ITEMCHANGED: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        if ((nm->uChanged & LVIF_STATE) && nm->iItem >= 0 && nm->iItem < list_->Count())
          Application->Dispatch([&] { list_->Changed(list_->Item(nm->iItem), ctState); });
        *result = 0;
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
        return CallOriginal(msg, key, lp);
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
        LRESULT r = CallOriginal(msg, wp, lp);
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
  bool hidesHorzBar_ = false;  // the program has hidden the horizontal bar
  int visibleRow_ = -1;
  bool visiblePartialOK_ = false;
  std::bitset<256> taken_;
};

std::unique_ptr<TControlPeer> MakeWin32ListView(Win32Backend* backend, TListView* list) {
  return std::make_unique<Win32ListView>(backend, list);
}
