/*
 * Keeps rows, widths, focus and held keys in memory and raises the toolkit's events from them,
 * with no real window. CreateWindows gives the form and its controls their peers; the user's side
 * then changes that state and calls the handlers through Application->Dispatch, so an application
 * must exist by then. The backend holds the one focus, and each list peer holds its own selection
 * and scroll position. State is written before the matching event is raised, so a handler that
 * asks sees the new value.
 */
#include "headless.h"

#include <algorithm>

#include "key_codes.h"

class HeadlessControl : public virtual TControlPeer {
 public:
  HeadlessControl(HeadlessBackend* backend, TControl* control)
      : backend_(backend), control_(control) {}
  void SetText(const std::string&) override {}
  void SetBounds(const TRect& r) override { bounds_ = r; }
  // Goes through the backend, so that a list losing the focus to this control gets its OnExit.
  void SetFocus() override { backend_->MoveFocus(control_); }
  bool Focused() const override { return backend_->focused_ == control_; }

 protected:
  HeadlessBackend* backend_;
  TControl* control_;
  TRect bounds_;
};

class HeadlessListView : public HeadlessControl, public TListViewPeer {
 public:
  HeadlessListView(HeadlessBackend* backend, TListView* list)
      : HeadlessControl(backend, list), list_(list) {
    // The live widths start as scaled copies of the design widths. Later changes stay in the peer
    // and leave Columns alone.
    for (const auto& c : list->Columns) widths.push_back(list->Owner()->Scale(c.Width));
  }

  void SetBounds(const TRect& r) override {
    bounds_ = r;
    // The first call always finds a difference, as client_ starts at -1, -1, so a new list gets
    // its first OnResize here.
    ClientMayHaveChanged();
  }

  // Rows come and go before the list knows whether they need a scroll bar.
  void InsertRow(int index) override {
    // The vector runs parallel to the list's items: the new row starts unselected and later rows
    // keep their state while moving down one.
    selected.insert(selected.begin() + index, false);
    ClientMayHaveChanged();
  }
  void DeleteRow(int index) override {
    selected.erase(selected.begin() + index);
    ClientMayHaveChanged();
  }
  void DeleteAllRows() override {
    selected.clear();
    top = 0;
    ClientMayHaveChanged();
  }
  void RowChanged(int) override {}
  bool RowSelected(int index) const override { return selected.at(static_cast<size_t>(index)); }

  void SelectRow(int index, bool select) override {
    if (select) {
      // One selected row at most: the others are deselected first.
      for (int i = 0; i < static_cast<int>(selected.size()); ++i)
        if (i != index && selected[i] && list_->CanChange(list_->Item(i), ctState)) {
          // A row the guard refuses to release stays selected and raises no change event.
          selected[i] = false;
          Application->Dispatch([&] { list_->Changed(list_->Item(i), ctState); });
        }
    }
    // A row already in the wanted state asks no guard and raises no event. An index out of range
    // throws from at().
    if (selected.at(static_cast<size_t>(index)) == select) return;
    if (!list_->CanChange(list_->Item(index), ctState)) return;
    selected[index] = select;
    Application->Dispatch([&] { list_->Changed(list_->Item(index), ctState); });
  }

  // Height of the area under the header where rows show.
  int RowArea() const {
    // A list 150 high leaves 150 - 4 - 17 = 129 for rows. The result is negative for a list lower
    // than its border and header, which VisibleCount turns into 0.
    return bounds_.Height() - 2 * HeadlessBackend::kListBorder - HeadlessBackend::kHeaderHeight;
  }
  int VisibleCount() const { return std::max(0, RowArea() / HeadlessBackend::kRowHeight); }
  // As the real list does: a vertical scroll bar once the rows do not fit.
  bool VertScrollBar() const {
    // With an area of 129, nine rows (126) fit and a tenth (140) brings the bar.
    return static_cast<int>(selected.size()) * HeadlessBackend::kRowHeight > RowArea();
  }

  void MakeRowVisible(int index, bool partialOK) override {
    (void)partialOK;
    // Counts at least one row, so that a list too low for a whole row can still scroll to the one
    // asked for.
    int visible = std::max(1, VisibleCount());
    if (index < top) top = index;
    // Scrolls just far enough to make the row the last one in view: with 9 visible and top 0, row
    // 12 gives top 4.
    if (index >= top + visible) top = index - visible + 1;
  }

  int ColumnWidth(int i) const override { return widths.at(static_cast<size_t>(i)); }
  void SetColumnWidth(int i, int width) override {
    // A column cannot be narrower than nothing.
    widths.at(static_cast<size_t>(i)) = std::max(0, width);
  }
  void SetColumnCaption(int, const std::string&) override {}
  int ClientWidth() const override {
    // A list 224 wide has 220 for its columns, or 203 once the vertical bar takes its share.
    const int bar = VertScrollBar() ? HeadlessBackend::kScrollBarWidth : 0;
    return std::max(0, bounds_.Width() - 2 * HeadlessBackend::kListBorder - bar);
  }
  int ClientHeight() const {
    return std::max(0, bounds_.Height() - 2 * HeadlessBackend::kListBorder);
  }
  void HideHorzScrollBar() override { scrollBarHidden = true; }

  // Default processing of a key the handler left alone: moving the
  // selection, which the state-change guard may refuse.
  void DefaultKey(int vk) {
    int n = static_cast<int>(selected.size());
    if (n == 0) return;
    int current =
        static_cast<int>(std::find(selected.begin(), selected.end(), true) - selected.begin());
    // With nothing selected find gives n, and the move then starts from row 0.
    if (current == n) current = 0;
    int target = -1;
    switch (vk) {
      case kVkUp:
      // The page keys move by one row here, just as the arrows do.
      case kVkPrior:
        target = std::max(0, current - 1);
        break;
      case kVkDown:
      case kVkNext:
        target = std::min(n - 1, current + 1);
        break;
      case kVkHome:
        target = 0;
        break;
      case kVkEnd:
        target = n - 1;
        break;
      default:
        // Search by typed letter.
        for (int i = 0; i < n; ++i) {
          const std::string& caption = list_->Item(i)->Caption();
          // Clearing bit 0x20 folds the case of ASCII letters: caption "c" (0x63) becomes 0x43,
          // the key code of C. The search starts at the top, so the first match wins wherever the
          // selection is.
          if (!caption.empty() && (caption[0] & ~0x20) == (vk & ~0x20)) {
            target = i;
            break;
          }
        }
    }
    // A target equal to the current row is dropped, so Up on the first row or Down on the last
    // asks no guard.
    if (target >= 0 && target != current) SelectRow(target, true);
  }

  std::vector<bool> selected;
  std::vector<int> widths;
  int top = 0;
  bool scrollBarHidden = false;

 private:
  // The list announces every change of its client area, whatever caused it:
  // a new size, or a scroll bar that came or went.
  void ClientMayHaveChanged() {
    const std::pair<int, int> client{ClientWidth(), ClientHeight()};
    if (client == client_) return;
    // Stored before the handler runs: if the handler adds or removes rows, the nested call
    // compares with this size and does not announce it again.
    client_ = client;
    if (list_->OnResize) Application->Dispatch([&] { list_->OnResize(list_); });
  }

  TListView* list_;
  std::pair<int, int> client_{-1, -1};
};

class HeadlessForm : public HeadlessControl, public TFormPeer {
 public:
  HeadlessForm(HeadlessBackend* backend, TForm* form, int clientWidth, int clientHeight)
      : HeadlessControl(backend, form), clientWidth_(clientWidth), clientHeight_(clientHeight) {}
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  int WindowWidth() const override { return clientWidth_ + HeadlessBackend::kFrameWidth; }
  int WindowHeight() const override { return clientHeight_ + HeadlessBackend::kFrameHeight; }
  void SetMinWindowSize(int width, int height) override {
    minWidth_ = width;
    minHeight_ = height;
  }
  int Dpi() const override { return kDesignDpi; }
  void Close() override { backend_->closed_ = true; }
  // As on Windows, a window being disabled loses the focus.
  void SetEnabled(bool enabled) override {
    enabled_ = enabled;
    if (!enabled) backend_->MoveFocus(nullptr);
  }
  bool Enabled() const override { return enabled_; }
  void BringToFront() override {}

  void Resize(int clientWidth, int clientHeight) {
    // The minimum is a window size, so the frame comes off before it is compared with a client
    // size: a minimum width of 300 allows a client width of 284.
    clientWidth_ = std::max(clientWidth, minWidth_ - HeadlessBackend::kFrameWidth);
    clientHeight_ = std::max(clientHeight, minHeight_ - HeadlessBackend::kFrameHeight);
  }

 private:
  int clientWidth_, clientHeight_;
  int minWidth_ = 0, minHeight_ = 0;
  bool enabled_ = true;
};

// Registers itself as the backend in use, so it must be made before any form creates its window
// and must outlive the forms.
HeadlessBackend::HeadlessBackend() { SetBackend(this); }

HeadlessBackend::~HeadlessBackend() { SetBackend(nullptr); }

void HeadlessBackend::CreateWindows(TForm* form, const TCreateParams& params) {
  form_ = form;
  createParams = params;
  // The form's peer comes first, because the list maker and ControlBounds read the scale and the
  // client size through it.
  form->AttachPeer(std::make_unique<HeadlessForm>(this, form, params.Width, params.Height));
  for (TControl* c : form->Controls()) {
    // The peer is attached before the bounds are set, since SetBoundsRect passes them on only to
    // an attached peer. For a list this raises OnResize, ahead of the form's OnCreate.
    c->AttachPeer(c->MakePeer(*this));
    c->SetBoundsRect(form->ControlBounds(c));
  }
}

std::unique_ptr<TControlPeer> HeadlessBackend::MakeListView(TListView* list) {
  return std::make_unique<HeadlessListView>(this, list);
}
std::unique_ptr<TControlPeer> HeadlessBackend::MakeButton(TButton* button) {
  return std::make_unique<HeadlessControl>(this, button);
}
std::unique_ptr<TControlPeer> HeadlessBackend::MakeLabel(TLabel* label) {
  return std::make_unique<HeadlessControl>(this, label);
}
// The box keeps its own state: the control holds it without a box peer.
std::unique_ptr<TControlPeer> HeadlessBackend::MakeCheckBox(TCheckBox* box) {
  return std::make_unique<HeadlessControl>(this, box);
}

// Returns at once instead of looping; the test then plays the user. A focus set earlier, for
// instance in OnCreate, is kept.
void HeadlessBackend::Run(TForm*) {
  shown = true;
  // On first activation the first control in tab order takes the focus.
  if (!focused_ && form_) {
    const auto order = form_->TabList();
    if (!order.empty()) MoveFocus(order.front());
  }
}

void HeadlessBackend::ShowErrorBox(const std::string& title, const std::string& text) {
  errorBoxes.emplace_back(title, text);
}

void HeadlessBackend::MoveFocus(TControl* to) {
  if (to == focused_) return;
  TControl* from = focused_;
  // Changed before OnExit is raised, so the handler already finds the focus at its new place, or
  // nowhere when the form was disabled.
  focused_ = to;
  if (auto* list = dynamic_cast<TListView*>(from))
    if (list->OnExit) Application->Dispatch([&] { list->OnExit(list); });
}

void HeadlessBackend::Navigate(bool backwards) {
  const std::vector<TControl*> order = form_->TabList();
  if (order.empty()) return;
  int n = static_cast<int>(order.size());
  int at = static_cast<int>(std::find(order.begin(), order.end(), focused_) - order.begin());
  // Adding n - 1 is a step back without a negative remainder: of three controls, the first goes
  // back to (0 + 2) % 3 = 2, the last. A focus outside the tab order goes to the first control in
  // either direction.
  int next = at == n ? 0 : (at + (backwards ? n - 1 : 1)) % n;
  MoveFocus(order[static_cast<size_t>(next)]);
}

void HeadlessBackend::PressKey(int vk, TShiftState shift) {
  if (form_ && !form_->Enabled()) return;  // a disabled window takes no keys
  // The key and its modifiers count as held only while the press is handled, so KeyHeld answers
  // for them inside handlers. The old set returns at the end.
  std::set<int> before = held_;
  held_.insert(vk);
  if (shift & ssShift) held_.insert(kVkShift);
  if (shift & ssCtrl) held_.insert(kVkControl);
  if (shift & ssAlt) held_.insert(kVkMenu);

  // Tab is taken here before any control sees it, so a list gets no OnKeyDown for it. With Ctrl or
  // Alt it goes on as an ordinary key.
  if (vk == kVkTab && !(shift & (ssCtrl | ssAlt))) {
    Navigate(shift & ssShift);
  } else if (auto* list = dynamic_cast<TListView*>(focused_)) {
    uint16_t key = static_cast<uint16_t>(vk);
    if (list->OnKeyDown) Application->Dispatch([&] { list->OnKeyDown(list, key, shift); });
    // The handler got key by reference: 0 means it was used up, and a changed code is what the
    // default handling sees.
    if (key != 0) dynamic_cast<HeadlessListView*>(list->ListPeer())->DefaultKey(key);
  } else if (auto* button = dynamic_cast<TButton*>(focused_)) {
    if (vk == kVkReturn || vk == kVkSpace) Application->Dispatch([&] { button->Click(); });
  } else if (auto* box = dynamic_cast<TCheckBox*>(focused_)) {
    if (vk == kVkSpace) Toggle(box);
  }
  held_ = before;
}

void HeadlessBackend::ClickRow(TListView* list, int index) {
  if (!list->Owner()->Enabled()) return;
  // The focus moves before the selection, so another list's OnExit comes ahead of this list's
  // change events.
  MoveFocus(list);
  list->ListPeer()->SelectRow(index, true);
}

void HeadlessBackend::ClickButton(TButton* button) {
  if (!button->Owner()->Enabled()) return;
  MoveFocus(button);
  Application->Dispatch([&] { button->Click(); });
}

void HeadlessBackend::ClickCheckBox(TCheckBox* box) {
  if (!box->Owner()->Enabled()) return;
  MoveFocus(box);
  Toggle(box);
}

void HeadlessBackend::Toggle(TCheckBox* box) {
  // The state flips before Click, because TCheckBox::Click reads it back and OnClick should find
  // the new value.
  box->SetChecked(!box->Checked());
  Application->Dispatch([&] { box->Click(); });
}

void HeadlessBackend::ResizeClient(TForm* form, int clientWidth, int clientHeight) {
  // The peer takes the new size first, since ClientResized lays the controls out from what the
  // peer reports.
  dynamic_cast<HeadlessForm*>(form->FormPeer())->Resize(clientWidth, clientHeight);
  form->ClientResized();
}

void HeadlessBackend::DragColumn(TListView* list, int column, int width) {
  list->ListPeer()->SetColumnWidth(column, width);
}

bool HeadlessBackend::ScrollBarHidden(TListView* list) const {
  return dynamic_cast<HeadlessListView*>(list->ListPeer())->scrollBarHidden;
}

bool HeadlessBackend::VertScrollBarShown(TListView* list) const {
  return dynamic_cast<HeadlessListView*>(list->ListPeer())->VertScrollBar();
}

bool HeadlessBackend::HorzScrollBarNeeded(TListView* list) const {
  auto* peer = dynamic_cast<HeadlessListView*>(list->ListPeer());
  int total = 0;
  for (int w : peer->widths) total += w;
  return total > peer->ClientWidth();
}

std::pair<int, int> HeadlessBackend::VisibleRows(TListView* list) const {
  auto* peer = dynamic_cast<HeadlessListView*>(list->ListPeer());
  // Both ends are row indexes. Three rows in a list that shows nine give 0 and 2; an empty list
  // with top at 0 gives 0 and -1, an empty range.
  return {peer->top, std::min(list->Count(), peer->top + std::max(1, peer->VisibleCount())) - 1};
}
