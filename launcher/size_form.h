// The launcher's one window: the sizes the game's window can have, Start
// and Cancel. It appears before the game starts when qv4.ini sets no size,
// when Shift is held, or when QV4_ASK_SIZE asks for it.
#pragma once

#include <functional>
#include <string>

#include "toolkit.h"
#include "window_size.h"

// The launcher's window classes: its application window's and this one's.
extern const char* const kLauncherAppWindowClassName;
extern const char* const kSizeWindowClassName;

// What the window is made with.
struct SizeFormInputs {
  WindowSize work;            // work area of the launcher's monitor, in the game's pixels
  window_settings::Size now;  // what qv4.ini holds
  std::string settings_path;  // the file written
  std::string shown_path;     // its name in error messages
  // Runs the key editor of the game's folder and returns once it has ended;
  // throws, with the reason, when it cannot start it. Empty where the
  // folder holds no editor: then there is no Keys... button.
  std::function<void()> run_editor = nullptr;
};

class TSizeForm : public TForm {
 public:
  explicit TSizeForm(const SizeFormInputs& inputs);

  TLabel* SizeLabel;
  TListView* SizeList;
  TButton* StartButton;
  TButton* CancelButton;
  TButton* KeysButton = nullptr;  // only where there is an editor

  void FormCreate(TObject* Sender);
  void SizeListKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void SizeListDrawItem(TListView* Sender, TListItem* Item, const TRect& Rect,
                        TOwnerDrawState State);
  void SizeListResize(TObject* Sender);
  void SizeListChanging(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange);
  void StartClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void KeysClick(TObject* Sender);

  void CreateParams(TCreateParams& Params) override;

  // Set once Start has written the size: the game is to start with it.
  bool Started() const { return started_; }
  WindowSize Chosen() const { return chosen_; }

 private:
  // The selected row; when a click on the empty part of the list took the
  // selection away, the row selected last: Start always means a size.
  int SelectedRow() const;
  void SelectRow(int row);

  // The window back from the editor: enabled, in front, the list focused.
  void EditorEnded();

  SizeOptions offer_;
  window_settings::Size now_;
  std::string settings_path_, shown_path_;
  int last_selected_ = 0;
  bool started_ = false;
  WindowSize chosen_;
  std::function<void()> run_editor_;
  bool editor_running_ = false;
};
