// The window layer of the kit's programs (the editor and the launcher):
// classes that mirror a classic form library (application, form, list view,
// button, label, canvas), keeping only what the programs use. The layer
// knows no program: each names its own windows and window classes.
//
// This header is what a program's logic sees. The common part (toolkit.cpp) holds
// what both backends share: rows and their texts, events, anchored layout,
// error dispatch. A backend supplies the platform side through the
// interfaces of backend.h: win32/ on real windows, headless/ in memory for
// native tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// System colours, chosen by role; the values are the Win32 colour indexes.
enum TColor : int {
  clNone = -1,
  clWindow = 5,
  clWindowText = 8,
  clHighlight = 13,
  clHighlightText = 14,
  clBtnFace = 15,
  clBtnShadow = 16,
};

enum TItemChange { ctText, ctImage, ctState };
enum TBrushStyle { bsSolid, bsClear };

enum : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

enum : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

using TOwnerDrawState = unsigned;

// Sizes of the design are in pixels at this density.
constexpr int kDesignDpi = 96;
// The one scaling rule: a length at `fromDpi` in pixels at `toDpi`, rounded
// to the nearest pixel (halves away from zero).
int ScalePixels(int pixels, int toDpi, int fromDpi = kDesignDpi);

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect& o) const {
    return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
  }
};

class TObject {
 public:
  virtual ~TObject() = default;
};

// ---------------------------------------------------------------- canvas

class TBrush {
 public:
  TColor Color() const { return color_; }
  TBrushStyle Style() const { return style_; }
  // Giving a clear brush a colour makes it solid again.
  void SetColor(TColor c) {
    color_ = c;
    if (c != clNone) style_ = bsSolid;
  }
  // A clear brush has no colour; whoever wants the old one back keeps it.
  void SetStyle(TBrushStyle s) {
    style_ = s;
    if (s == bsClear) color_ = clNone;
  }

 private:
  TColor color_ = clWindow;
  TBrushStyle style_ = bsSolid;
};

struct TFont {
  TColor Color = clWindowText;
};

// A drawing surface. The backend draws for real; tests record the calls.
class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TBrush Brush;
  TFont Font;
  // Fills the rectangle with the brush colour.
  virtual void FillRect(const TRect& r) = 0;
  // Fills r with the brush colour, then draws the text on one line from
  // (x, y), clipped to r; no prefix or tab handling.
  virtual void TextRect(const TRect& r, int x, int y, const std::string& text) = 0;
  // Draws the text with its right end on r.Right and its top on r.Top,
  // clipped to r; a clear brush draws nothing but the glyphs.
  virtual void DrawTextRight(const TRect& r, const std::string& text) = 0;
};

// ---------------------------------------------------------------- controls

class TForm;
class TListView;
class TBackend;
class TControlPeer;
class TListViewPeer;
class TCheckBoxPeer;
class TFormPeer;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;

class TControl : public TObject {
 public:
  explicit TControl(TForm* owner);
  ~TControl() override;

  TForm* Owner() const { return owner_; }

  // Design bounds, in pixels at 96 dpi; the backend scales them.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  TAnchors Anchors = akLeft | akTop;
  int TabOrder = -1;  // -1: takes no focus

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);

  void SetFocus();
  bool Focused() const;

  // Live bounds in the parent's client area (pixels of the device).
  TRect BoundsRect() const { return bounds_; }
  void SetBoundsRect(const TRect& r);

  TControlPeer* Peer() const { return peer_.get(); }
  void AttachPeer(std::unique_ptr<TControlPeer> peer);
  // Each kind of control asks the backend for its own kind of peer.
  virtual std::unique_ptr<TControlPeer> MakePeer(TBackend& backend) = 0;

 protected:
  TForm* owner_;
  std::string caption_;
  TRect bounds_;
  std::unique_ptr<TControlPeer> peer_;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& backend) override;
  TNotifyEvent OnClick;
  void Click();  // what a press of the button does
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& backend) override;
};

// A box the user checks and clears with a click or Space.
class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& backend) override;
  bool Checked() const;
  // The program's own change: no OnClick.
  void SetChecked(bool checked);
  // After the user changed the state.
  TNotifyEvent OnClick;
  void Click();

 private:
  TCheckBoxPeer* BoxPeer() const;
  bool checked_ = false;
};

class TListItem {
 public:
  TListView* Owner() const { return owner_; }
  int Index() const { return index_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);

  // The second column shows SubItems()[0].
  const std::vector<std::string>& SubItems() const { return subItems_; }
  void AddSubItem(const std::string& text);
  void SetSubItem(int i, const std::string& text);

  intptr_t Data = 0;

  // The list's own selection state of the row.
  bool Selected() const;
  // Asks the list to select the row; the state-change guard may refuse.
  void SetSelected(bool selected);
  // Scrolls the list so that the row (all of it, unless partialOK) shows.
  void MakeVisible(bool partialOK);

 private:
  friend class TListView;
  explicit TListItem(TListView* owner) : owner_(owner) {}
  TListView* owner_;
  int index_ = 0;
  std::string caption_;
  std::vector<std::string> subItems_;
};

struct TListColumn {
  std::string Caption;
  int Width = 50;  // design pixels; the live width is ColumnWidth()
};

using TLVChangingEvent =
    std::function<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVDrawItemEvent = std::function<void(TListView* Sender, TListItem* Item, const TRect& Rect,
                                            TOwnerDrawState State)>;

class TListView : public TControl {
 public:
  using TControl::TControl;
  ~TListView() override;
  std::unique_ptr<TControlPeer> MakePeer(TBackend& backend) override;

  // ----- rows
  int Count() const { return static_cast<int>(items_.size()); }
  TListItem* Item(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
  // A new row after all others: empty caption, no sub item, Data 0.
  TListItem* Add();
  // Rows after it move up by one.
  void Delete(int i);
  void Clear();

  // ----- columns: the design, then live widths once the window exists
  std::vector<TListColumn> Columns;
  int ColumnWidth(int i) const;
  void SetColumnWidth(int i, int width);
  const std::string& ColumnCaption(int i) const;
  void SetColumnCaption(int i, const std::string& text);

  int ClientWidth() const;
  void HideHorzScrollBar();

  // The surface to paint on, set by the backend while OnDrawItem runs.
  TCanvas* Canvas = nullptr;

  // ----- events
  TLVChangingEvent OnChanging;
  // After a row's state changed, whoever changed it.
  TLVChangeEvent OnChange;
  TLVDrawItemEvent OnDrawItem;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TNotifyEvent OnResize;

  // Asks OnChanging; true when the change may go ahead. Backends call it
  // before every change of a row's state, whoever causes it.
  bool CanChange(TListItem* item, TItemChange change);
  // Runs OnChange; backends call it after every change of a row's state.
  void Changed(TListItem* item, TItemChange change);

  TListViewPeer* ListPeer() const;

 private:
  friend class TListItem;
  void Renumber(int from);
  std::vector<std::unique_ptr<TListItem>> items_;
};

// Window parameters, filled by TForm::CreateParams before the platform
// window is made.
struct TCreateParams {
  std::string Caption;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  char WinClassName[64] = {};
};

// Puts `name` into params.WinClassName, the rest zeroed; a name too long is
// cut to the 63 characters the field holds.
void SetWinClassName(TCreateParams& params, const char* name);

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;
  // The form's own window is made by TBackend::CreateWindows.
  std::unique_ptr<TControlPeer> MakePeer(TBackend&) override;

  // Design client size, 96 dpi.
  int DesignClientWidth = 0, DesignClientHeight = 0;
  // Background, and the font of the window and all its controls (character
  // height in pixels at 96 dpi).
  TColor Color = clBtnFace;
  std::string FontName = "Tahoma";
  int FontHeight = 11;

  // Live sizes, device pixels.
  int ClientWidth() const;
  int ClientHeight() const;
  int WindowWidth() const;
  int WindowHeight() const;
  // The user cannot make the whole window smaller than this.
  void SetMinWindowSize(int width, int height);
  // A design length in device pixels.
  int Scale(int designPixels) const;
  // Where the control lies in the client area of the moment: its design
  // bounds scaled, kept at their distances to the edges it is anchored to.
  // The same for the control's creation and every later layout.
  TRect ControlBounds(const TControl* c) const;
  // Controls that take the focus, in tab order (equal orders in the order
  // the controls were made).
  std::vector<TControl*> TabList() const;

  void Close();
  // While disabled the window stays on screen and takes no input, as the
  // owner of a modal window does.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // Makes the window the active one, in front of other programs' windows.
  void BringToFront();
  TNotifyEvent OnCreate;

  // Controls in the order they were made.
  const std::vector<TControl*>& Controls() const { return controls_; }

  // Builds the platform window and its controls, then runs OnCreate.
  void CreateHandle();
  virtual void CreateParams(TCreateParams& params);

  // Called by the backend when the client area has a new size: lays the
  // controls out by their anchors.
  void ClientResized();

  TFormPeer* FormPeer() const;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

// ---------------------------------------------------------------- application

class TApplication {
 public:
  TApplication();
  ~TApplication();

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  void Initialize();
  // Makes the form with `args` passed on to its constructor, builds its
  // window (which runs OnCreate); the first form made becomes the main form.
  template <class F, class... Args>
  void CreateForm(F*& ref, Args&&... args) {
    ref = new F(std::forward<Args>(args)...);
    forms_.emplace_back(ref);
    if (!main_) main_ = ref;
    ref->CreateHandle();
  }
  TForm* MainForm() const { return main_; }
  // Shows the main form and serves events until it closes.
  void Run();

  // Every event reaches its handler through here: an error that leaves the
  // handler is shown in the error box and the program goes on.
  template <class Fn>
  void Dispatch(Fn&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      ShowException(e);
    }
  }
  void ShowException(const std::exception& e);

 private:
  std::string title_;
  TForm* main_ = nullptr;
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The error box's text: the message, with "." appended when its last
// character sorts after ".".
std::string ErrorBoxText(const std::string& message);

// Whether the key is down as of the key messages taken in so far.
bool KeyHeld(int virtualKey);
