// The launcher's one window: the sizes the game's window can have, full
// screen among them, whether the mouse is kept in the game, whether to ask
// again on every start, Start and Cancel. It appears before the game starts
// when qv4.ini sets no size or asks on every start ("asksize"), when Shift
// is held, or when QV4_ASK_SIZE asks for it.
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
  Screen screen;                  // the launcher's monitor, in the game's pixels
  window_settings::Settings now;  // what qv4.ini holds
  std::string settings_path;      // the file written
  std::string shown_path;         // its name in error messages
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
  TCheckBox* LockMouseBox;
  TCheckBox* AskSizeBox;

  void FormCreate(TObject* Sender);
  void SizeListKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void SizeListDrawItem(TListView* Sender, TListItem* Item, const TRect& Rect,
                        TOwnerDrawState State);
  void SizeListResize(TObject* Sender);
  void SizeListChanging(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange);
  void SizeListChange(TObject* Sender, TListItem* Item, TItemChange Change);
  void LockMouseClick(TObject* Sender);
  void StartClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void KeysClick(TObject* Sender);

  void CreateParams(TCreateParams& Params) override;

  // Set once Start has written the choice: the game is to start with it.
  bool Started() const { return started_; }
  SizeChoice Chosen() const { return chosen_; }

 private:
  // The selected row; when a click on the empty part of the list took the
  // selection away, the row selected last: Start always means a size.
  int SelectedRow() const;
  void SelectRow(int row);

  // The window back from the editor: enabled, in front, the list focused.
  void EditorEnded();

  SizeOptions offer_;
  window_settings::Settings now_;
  std::string settings_path_, shown_path_;
  int last_selected_ = 0;
  // The player set the mouse's box: it no longer follows the rows.
  bool lockmouse_chosen_ = false;
  bool started_ = false;
  SizeChoice chosen_;
  std::function<void()> run_editor_;
  bool editor_running_ = false;
};
