// An in-memory backend: rows, selection, focus and sizes are kept in plain
// data and the same events are raised as on real windows, so the programs'
// logic runs natively in tests. It also plays the user: keys, clicks,
// resizing.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"

class HeadlessBackend : public TBackend {
 public:
  // Frame of a resizable window with a caption, as a typical desktop draws it.
  static constexpr int kFrameWidth = 16;
  static constexpr int kFrameHeight = 39;
  // Border of a list view with a single border.
  static constexpr int kListBorder = 2;

  HeadlessBackend();
  ~HeadlessBackend() override;

  // TBackend
  void SetAppTitle(const std::string& title) override { appTitle = title; }
  void CreateWindows(TForm* form, const TCreateParams& params) override;
  std::unique_ptr<TControlPeer> MakeListView(TListView* list) override;
  std::unique_ptr<TControlPeer> MakeButton(TButton* button) override;
  std::unique_ptr<TControlPeer> MakeLabel(TLabel* label) override;
  std::unique_ptr<TControlPeer> MakeCheckBox(TCheckBox* box) override;
  void Run(TForm* mainForm) override;
  void ShowErrorBox(const std::string& title, const std::string& text) override;
  bool KeyHeld(int virtualKey) const override { return held_.count(virtualKey) > 0; }

  // What the program showed.
  std::string appTitle;
  std::vector<std::pair<std::string, std::string>> errorBoxes;  // title, text
  TCreateParams createParams;
  bool shown = false;

  // The user's side; a disabled window ignores keys and clicks.
  // A key-down, routed as the window routes it: Tab without Ctrl or Alt
  // moves the focus, everything else goes to the focused control.
  void PressKey(int virtualKey, TShiftState shift = 0);
  void ClickRow(TListView* list, int index);
  void ClickButton(TButton* button);
  // A click that checks or clears the box.
  void ClickCheckBox(TCheckBox* box);
  void ResizeClient(TForm* form, int clientWidth, int clientHeight);
  // The user drags the divider between column headers.
  void DragColumn(TListView* list, int column, int width);

  TForm* Form() const { return form_; }
  TControl* FocusedControl() const { return focused_; }
  bool Closed() const { return closed_; }
  bool ScrollBarHidden(TListView* list) const;
  // Whether the rows need more height than the list has.
  bool VertScrollBarShown(TListView* list) const;
  // Whether the columns need more width than the list's client area.
  bool HorzScrollBarNeeded(TListView* list) const;
  // Rows from first to last that are wholly in view.
  std::pair<int, int> VisibleRows(TListView* list) const;
  static constexpr int kRowHeight = 14;
  static constexpr int kHeaderHeight = 17;
  static constexpr int kScrollBarWidth = 17;

 private:
  friend class HeadlessControl;
  friend class HeadlessListView;
  friend class HeadlessForm;
  void MoveFocus(TControl* to);
  void Navigate(bool backwards);
  void Toggle(TCheckBox* box);

  TForm* form_ = nullptr;
  TControl* focused_ = nullptr;
  std::set<int> held_;
  bool closed_ = false;
};
