// The editor's one window: the remapping list, OK, Cancel, Clear and a note.
#pragma once

#include <cstdint>
#include <string>

#include "key_map.h"
#include "toolkit.h"

// The list's state, one for the program.
// The 0-based position of key k's row in the list, -1 when it has none.
extern KeyTable<int16_t> RowIndex;
// The key whose new value is being captured; 0 when none is.
extern uint8_t CaptureKey;
// The prompt text, "<press a key>" unless a caption replaces it.
extern std::string PressKeyText;

// The editor's window. It and its controls keep the names its form design
// gave them (TForm1, ListView1, Button1 ...).
class TForm1 : public TForm, public KeyMapRows {
 public:
  TListView* ListView1;  // the remapping list: a row per remapped key, then the prompt
  TButton* Button1;      // OK
  TButton* Button2;      // Cancel
  TButton* Button3;      // Clear
  TLabel* Label1;        // the note under the list
  // True only while SelectItem runs: the list's rows change state only then.
  bool AllowStateChange = false;

  void ListView1Changing(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange);
  void ListView1DrawItem(TListView* Sender, TListItem* Item, const TRect& Rect,
                         TOwnerDrawState State);
  void ListView1Exit(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void ListView1KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void ListView1Resize(TObject* Sender);
  void FormCreate(TObject* Sender);

  TForm1();

  // The first step of FormCreate (the start-up benchmark times it alone).
  void SetTitleAndSmallestSize();
  void LoadCaptions();
  TListItem* SelectItem(TListItem* Item);
  TListItem* FillRow(TListItem* Item, uint8_t Key);
  void UpdateRow(uint8_t Key);

  // What building the list takes, key by key and at the end.
  void RowStep(uint8_t Key) override;
  void PromptRowStep() override;

  void CreateParams(TCreateParams& Params) override;

 private:
  void FinishCapture();
};

extern TForm1* Form1;

extern const char* const kWindowClassName;
// The hidden application window's, which carries the title on the taskbar.
extern const char* const kAppWindowClassName;

// The map, the list's state and the program folder back to the values the
// program starts with (tests make many "runs").
void ResetEditorState();
