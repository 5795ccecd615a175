/*
 * Holds the platform-free half of the controls: design values, captions, items and event handlers,
 * with a peer behind each control once its window exists. Calls before that change or read the
 * design values, or do nothing where only a window could answer; later calls go to the peer.
 * TForm::CreateHandle makes the change from one to the other through Backend(), which therefore
 * has to be set first. Forms own their controls, lists own their items, and the application's
 * forms go when it is destroyed.
 */
#include "toolkit.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "backend.h"
#include "errors.h"

TApplication* Application = nullptr;

namespace {
// Not owned: whoever sets it keeps it alive and clears it.
TBackend* g_backend = nullptr;
}  // namespace

TBackend& Backend() {
  if (!g_backend) throw std::logic_error("no window backend set");
  return *g_backend;
}

void SetBackend(TBackend* backend) { g_backend = backend; }

// ---------------------------------------------------------------- TControl

TControl::TControl(TForm* owner) : owner_(owner) {
  // Creation order is kept here; it settles ties in TabList, and the form's destructor deletes
  // from the back. A form passes a null owner and is in no such list.
  if (owner_) owner_->controls_.push_back(this);
}

TControl::~TControl() = default;

void TControl::SetCaption(const std::string& text) {
  caption_ = text;
  if (peer_) peer_->SetText(text);
}

void TControl::SetFocus() {
  if (peer_) peer_->SetFocus();
}

bool TControl::Focused() const { return peer_ && peer_->Focused(); }

void TControl::SetBoundsRect(const TRect& r) {
  bounds_ = r;
  if (peer_) peer_->SetBounds(r);
}

void TControl::AttachPeer(std::unique_ptr<TControlPeer> peer) { peer_ = std::move(peer); }

std::unique_ptr<TControlPeer> TButton::MakePeer(TBackend& b) { return b.MakeButton(this); }
std::unique_ptr<TControlPeer> TLabel::MakePeer(TBackend& b) { return b.MakeLabel(this); }
std::unique_ptr<TControlPeer> TListView::MakePeer(TBackend& b) { return b.MakeListView(this); }
std::unique_ptr<TControlPeer> TCheckBox::MakePeer(TBackend& b) { return b.MakeCheckBox(this); }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------- TCheckBox

TCheckBoxPeer* TCheckBox::BoxPeer() const { return dynamic_cast<TCheckBoxPeer*>(peer_.get()); }

bool TCheckBox::Checked() const {
  // A peer that is no TCheckBoxPeer, such as the headless one, gives null here, and the control's
  // own flag answers.
  if (auto* p = BoxPeer()) return p->Checked();
  return checked_;
}

void TCheckBox::SetChecked(bool checked) {
  checked_ = checked;
  if (auto* p = BoxPeer()) p->SetChecked(checked);
}

void TCheckBox::Click() {
  // A click may have changed the state in the peer alone, so it is copied before the handler runs.
  checked_ = Checked();
  if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------- TListItem

void TListItem::SetCaption(const std::string& text) {
  // A refused change leaves text and row untouched and is not reported to the caller. The two
  // sub-item methods follow the same rule.
  if (!owner_->CanChange(this, ctText)) return;
  caption_ = text;
  if (auto* p = owner_->ListPeer()) p->RowChanged(index_);
}

void TListItem::AddSubItem(const std::string& text) {
  if (!owner_->CanChange(this, ctText)) return;
  subItems_.push_back(text);
  if (auto* p = owner_->ListPeer()) p->RowChanged(index_);
}

void TListItem::SetSubItem(int i, const std::string& text) {
  if (!owner_->CanChange(this, ctText)) return;
  subItems_.at(static_cast<size_t>(i)) = text;
  if (auto* p = owner_->ListPeer()) p->RowChanged(index_);
}

// The selection lives only in the peer. Before the window exists no row counts as selected, and
// SetSelected has no effect.
bool TListItem::Selected() const {
  auto* p = owner_->ListPeer();
  return p && p->RowSelected(index_);
}

void TListItem::SetSelected(bool selected) {
  if (auto* p = owner_->ListPeer()) p->SelectRow(index_, selected);
}

void TListItem::MakeVisible(bool partialOK) {
  if (auto* p = owner_->ListPeer()) p->MakeRowVisible(index_, partialOK);
}

// ---------------------------------------------------------------- TListView

TListView::~TListView() = default;

TListViewPeer* TListView::ListPeer() const { return dynamic_cast<TListViewPeer*>(peer_.get()); }

TListItem* TListView::Add() {
  // The item is stored and numbered before the peer hears of it, because inserting a row can raise
  // OnResize, whose handler may read the list.
  items_.emplace_back(new TListItem(this));
  TListItem* item = items_.back().get();
  item->index_ = Count() - 1;
  if (auto* p = ListPeer()) p->InsertRow(item->index_);
  return item;
}

void TListView::Delete(int i) {
  // A bad index throws here, before the peer has lost a row. The peer goes first after that, while
  // the item still exists for any notification it causes.
  items_.at(static_cast<size_t>(i));  // range check first
  if (auto* p = ListPeer()) p->DeleteRow(i);
  items_.erase(items_.begin() + i);
  Renumber(i);
}

void TListView::Clear() {
  if (auto* p = ListPeer()) p->DeleteAllRows();
  items_.clear();
}

void TListView::Renumber(int from) {
  // Items find their row by index_, so those after a removed one must move down by one or they
  // would address the wrong row.
  for (int i = from; i < Count(); ++i) items_[static_cast<size_t>(i)]->index_ = i;
}

int TListView::ColumnWidth(int i) const {
  if (auto* p = ListPeer()) return p->ColumnWidth(i);
  return Columns.at(static_cast<size_t>(i)).Width;
}

// Before the window exists the design changes; after, the live width.
void TListView::SetColumnWidth(int i, int width) {
  if (auto* p = ListPeer()) p->SetColumnWidth(i, width);
  else Columns.at(static_cast<size_t>(i)).Width = width;
}

const std::string& TListView::ColumnCaption(int i) const {
  return Columns.at(static_cast<size_t>(i)).Caption;
}

void TListView::SetColumnCaption(int i, const std::string& text) {
  // The design copy is kept up to date too, since ColumnCaption reads only that. A bad index
  // throws before the peer is told.
  Columns.at(static_cast<size_t>(i)).Caption = text;
  if (auto* p = ListPeer()) p->SetColumnCaption(i, text);
}

int TListView::ClientWidth() const {
  if (auto* p = ListPeer()) return p->ClientWidth();
  return Width;
}

void TListView::HideHorzScrollBar() {
  if (auto* p = ListPeer()) p->HideHorzScrollBar();
}

bool TListView::CanChange(TListItem* item, TItemChange change) {
  // Without a handler, or with one that leaves allow alone, the change goes through.
  bool allow = true;
  if (OnChanging) OnChanging(this, item, change, allow);
  return allow;
}

void TListView::Changed(TListItem* item, TItemChange change) {
  if (OnChange) OnChange(this, item, change);
}

// ---------------------------------------------------------------- TForm

namespace {

// Where a control lies along one axis of a client area of length `extent`:
// it keeps its distance to each edge it is anchored to; anchored to neither
// it keeps its place from the near edge.
std::pair<int, int> AnchoredSpan(int nearDistance, int length, int farDistance, int extent,
                                 bool toNear, bool toFar) {
  // Take near 8, length 224 and far 8 in an extent grown to 300: both anchors give 8 to 292, the
  // far one alone 68 to 292, and the near one alone 8 to 232.
  int from = nearDistance, to = nearDistance + length;
  if (toFar) {
    to = extent - farDistance;
    if (!toNear) from = to - length;
  }
  // In an extent too small for both distances the span shrinks to length 0 and never turns
  // negative.
  return {from, std::max(from, to)};
}

}  // namespace

TForm::TForm() : TControl(nullptr) {}

// A form's own peer is attached by the backend in CreateWindows, not made here.
std::unique_ptr<TControlPeer> TForm::MakePeer(TBackend&) { return nullptr; }

TForm::~TForm() {
  // Controls go before the form's own peer, as their windows are children.
  // Each leaves the list before it goes: a window being destroyed still
  // notifies its parent, whose peer looks the sender up in this list.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    controls_.pop_back();
    delete c;
  }
}

TFormPeer* TForm::FormPeer() const { return dynamic_cast<TFormPeer*>(peer_.get()); }

// Until the window exists the design size answers, for the whole window as well, with no frame
// added.
int TForm::ClientWidth() const { return peer_ ? FormPeer()->ClientWidth() : DesignClientWidth; }
int TForm::ClientHeight() const { return peer_ ? FormPeer()->ClientHeight() : DesignClientHeight; }
int TForm::WindowWidth() const { return peer_ ? FormPeer()->WindowWidth() : DesignClientWidth; }
int TForm::WindowHeight() const { return peer_ ? FormPeer()->WindowHeight() : DesignClientHeight; }

void TForm::SetMinWindowSize(int width, int height) {
  if (peer_) FormPeer()->SetMinWindowSize(width, height);
}

int ScalePixels(int pixels, int toDpi, int fromDpi) {
  // The product is formed in 64 bits, as pixels times DPI could overflow an int.
  const long long n = static_cast<long long>(pixels) * toDpi;
  const long long half = fromDpi / 2;
  // Rounds to nearest, halves away from zero: 10 pixels from 96 to 120 DPI are 12.5 and give 13,
  // and -10 gives -13. The sign is handled apart because integer division truncates toward zero.
  return static_cast<int>(n >= 0 ? (n + half) / fromDpi : -((-n + half) / fromDpi));
}

int TForm::Scale(int designPixels) const {
  return peer_ ? ScalePixels(designPixels, FormPeer()->Dpi()) : designPixels;
}

TRect TForm::ControlBounds(const TControl* c) const {
  // The far distance comes from the design size, not the live one, so repeated resizing builds up
  // no error.
  auto [left, right] =
      AnchoredSpan(Scale(c->Left), Scale(c->Width), Scale(DesignClientWidth - c->Left - c->Width),
                   ClientWidth(), c->Anchors & akLeft, c->Anchors & akRight);
  auto [top, bottom] =
      AnchoredSpan(Scale(c->Top), Scale(c->Height), Scale(DesignClientHeight - c->Top - c->Height),
                   ClientHeight(), c->Anchors & akTop, c->Anchors & akBottom);
  return TRect{left, top, right, bottom};
}

std::vector<TControl*> TForm::TabList() const {
  std::vector<TControl*> order;
  for (TControl* c : controls_)
    if (c->TabOrder >= 0) order.push_back(c);
  // The sort has to be stable, so that controls with equal TabOrder stay in creation order. Those
  // with a negative TabOrder were left out above.
  std::stable_sort(order.begin(), order.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
  return order;
}

void TForm::Close() {
  if (peer_) FormPeer()->Close();
}

bool TForm::Enabled() const { return !peer_ || FormPeer()->Enabled(); }

void TForm::SetEnabled(bool enabled) {
  if (peer_) FormPeer()->SetEnabled(enabled);
}

void TForm::BringToFront() {
  if (peer_) FormPeer()->BringToFront();
}

void TForm::CreateParams(TCreateParams& params) {
  params.Caption = caption_;
  params.Width = DesignClientWidth;
  params.Height = DesignClientHeight;
  // The form library names a form's window class after the form's class.
  SetWinClassName(params, "TForm");
}

void SetWinClassName(TCreateParams& params, const char* name) {
  // One byte is kept for the terminator: a longer name is cut, and the fill zeroes whatever
  // follows the copied part.
  const size_t room = sizeof params.WinClassName - 1;
  size_t n = 0;
  while (n < room && name[n]) ++n;
  std::fill(std::copy(name, name + n, params.WinClassName), std::end(params.WinClassName), '\0');
}

void TForm::CreateHandle() {
  TCreateParams params;
  CreateParams(params);
  Backend().CreateWindows(this, params);
  // Lays the controls out again from the client size and scale the window really got, which may
  // differ from the design.
  ClientResized();
  // Comes last, so that the handler finds the peers in place; selecting a row there would
  // otherwise do nothing.
  if (OnCreate) Application->Dispatch([&] { OnCreate(this); });
}

void TForm::ClientResized() {
  if (!peer_) return;
  for (TControl* c : controls_) {
    const TRect r = ControlBounds(c);
    // Unchanged controls are skipped, so their peers get no needless SetBounds.
    if (!(r == c->BoundsRect())) c->SetBoundsRect(r);
  }
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
  // The forms go while Application is still set, as events raised during their teardown are
  // dispatched through it.
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  Backend().SetAppTitle(title);
}

void TApplication::Initialize() {}

void TApplication::Run() {
  if (main_) Backend().Run(main_);
}

void TApplication::ShowException(const std::exception& e) {
  const auto* ex = dynamic_cast<const Exception*>(&e);
  // The toolkit's own Exception supplies its Message(); any other exception is shown by what().
  Backend().ShowErrorBox(title_, ErrorBoxText(ex ? ex->Message() : std::string(e.what())));
}

bool KeyHeld(int virtualKey) { return Backend().KeyHeld(virtualKey); }

std::string ErrorBoxText(const std::string& message) {
  std::string text = message;
  // Adds a full stop when the last byte is above '.' (46): "Done" becomes "Done.", while a text
  // ending in '.', '!' or ')' stays as it is. The unsigned cast makes bytes from 0x80 up count as
  // above it.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}
