#include "size_form.h"

#include <algorithm>

#include "key_codes.h"
#include "launcher_texts.h"
#include "settings_file.h"

const char* const kLauncherAppWindowClassName = "QV4 Launcher Application";
const char* const kSizeWindowClassName = "QV4 Launcher Size Form";

TSizeForm::TSizeForm(const SizeFormInputs& inputs)
    : offer_(OfferSizes(inputs.screen,
                        {{inputs.now.Width(), inputs.now.Height()}, inputs.now.Fullscreen()})),
      now_(inputs.now),
      settings_path_(inputs.settings_path),
      shown_path_(inputs.shown_path),
      run_editor_(inputs.run_editor) {
  SetCaption(SayNarrow(Txt::Title));
  DesignClientWidth = 260;
  DesignClientHeight = 340;

  SizeLabel = new TLabel(this);
  SizeLabel->Left = 8, SizeLabel->Top = 8, SizeLabel->Width = 244, SizeLabel->Height = 13;
  // Unaware (dpiaware=0) under scaling: the sizes are not the monitor's.
  SizeLabel->SetCaption(SayNarrow(inputs.screen.scaled ? Txt::SizeLabelScaled : Txt::SizeLabel));

  SizeList = new TListView(this);
  SizeList->Left = 8, SizeList->Top = 26, SizeList->Width = 244, SizeList->Height = 228;
  SizeList->Anchors = akLeft | akTop | akRight | akBottom;
  SizeList->TabOrder = 0;
  SizeList->Columns = {{SayNarrow(Txt::SizeColumn), 220}};

  StartButton = new TButton(this);
  StartButton->Left = 106, StartButton->Top = 308, StartButton->Width = 70,
  StartButton->Height = 25;
  StartButton->Anchors = akRight | akBottom;
  StartButton->TabOrder = 3;
  StartButton->SetCaption(SayNarrow(Txt::ButtonStart));

  CancelButton = new TButton(this);
  CancelButton->Left = 182, CancelButton->Top = 308, CancelButton->Width = 70,
  CancelButton->Height = 25;
  CancelButton->Anchors = akRight | akBottom;
  CancelButton->TabOrder = 4;
  CancelButton->SetCaption(SayNarrow(Txt::ButtonCancel));

  if (run_editor_) {
    KeysButton = new TButton(this);
    KeysButton->Left = 8, KeysButton->Top = 308, KeysButton->Width = 70, KeysButton->Height = 25;
    KeysButton->Anchors = akLeft | akBottom;
    KeysButton->TabOrder = 5;
    KeysButton->SetCaption(SayNarrow(Txt::ButtonKeys));
    KeysButton->OnClick = [this](TObject* s) { KeysClick(s); };
  }

  // Made after the buttons, so that Start stays the first button of the
  // window; in tab order they follow the list.
  LockMouseBox = new TCheckBox(this);
  LockMouseBox->Left = 8, LockMouseBox->Top = 260, LockMouseBox->Width = 244,
  LockMouseBox->Height = 17;
  LockMouseBox->Anchors = akLeft | akRight | akBottom;
  LockMouseBox->TabOrder = 1;
  LockMouseBox->SetCaption(SayNarrow(Txt::CheckLockMouse));
  LockMouseBox->SetChecked(
      now_.LockMouseIn(offer_.options[static_cast<size_t>(offer_.selected)].mode.fullscreen));
  LockMouseBox->OnClick = [this](TObject* s) { LockMouseClick(s); };

  AskSizeBox = new TCheckBox(this);
  AskSizeBox->Left = 8, AskSizeBox->Top = 280, AskSizeBox->Width = 244, AskSizeBox->Height = 17;
  AskSizeBox->Anchors = akLeft | akRight | akBottom;
  AskSizeBox->TabOrder = 2;
  AskSizeBox->SetCaption(SayNarrow(Txt::CheckAskSize));
  AskSizeBox->SetChecked(now_.AskSize());

  OnCreate = [this](TObject* s) { FormCreate(s); };
  SizeList->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) {
    SizeListKeyDown(s, k, sh);
  };
  SizeList->OnDrawItem = [this](TListView* s, TListItem* i, const TRect& r, TOwnerDrawState st) {
    SizeListDrawItem(s, i, r, st);
  };
  SizeList->OnResize = [this](TObject* s) { SizeListResize(s); };
  SizeList->OnChanging = [this](TObject* s, TListItem* i, TItemChange c, bool& a) {
    SizeListChanging(s, i, c, a);
  };
  SizeList->OnChange = [this](TObject* s, TListItem* i, TItemChange c) { SizeListChange(s, i, c); };
  StartButton->OnClick = [this](TObject* s) { StartClick(s); };
  CancelButton->OnClick = [this](TObject* s) { CancelClick(s); };
}

void TSizeForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  SetWinClassName(Params, kSizeWindowClassName);
}

void TSizeForm::FormCreate(TObject*) {
  Application->SetTitle(Caption());
  // Keys... and the other two buttons side by side need more width.
  const int frame = WindowWidth() - ClientWidth();
  SetMinWindowSize(std::max(Scale(200), KeysButton ? Scale(238) + frame : 0), Scale(200));
  for (const SizeOption& option : offer_.options) SizeList->Add()->SetCaption(option.Label());
  SelectRow(offer_.selected);
  SizeList->SetFocus();
}

int TSizeForm::SelectedRow() const {
  for (int i = 0; i < SizeList->Count(); ++i)
    if (SizeList->Item(i)->Selected()) return i;
  return last_selected_;
}

// Every change of a row's state passes here first, while the list still
// shows the selection before it: so the row last selected is known also
// when a click on the empty part of the list takes the selection away.
void TSizeForm::SizeListChanging(TObject*, TListItem*, TItemChange Change, bool&) {
  if (Change != ctState) return;
  for (int i = 0; i < SizeList->Count(); ++i)
    if (SizeList->Item(i)->Selected()) last_selected_ = i;
}

// Where qv4.ini leaves the mouse to the mode (no "lockmouse"), the box shows
// what the selected row's mode does with it, until the player sets it.
void TSizeForm::SizeListChange(TObject*, TListItem* Item, TItemChange Change) {
  if (Change != ctState || !Item || !Item->Selected()) return;
  if (now_.lockmouse.set || lockmouse_chosen_) return;
  const SizeMode mode = offer_.options[static_cast<size_t>(Item->Index())].mode;
  LockMouseBox->SetChecked(now_.LockMouseIn(mode.fullscreen));
}

void TSizeForm::LockMouseClick(TObject*) { lockmouse_chosen_ = true; }

void TSizeForm::SelectRow(int row) {
  if (SizeList->Count() == 0) return;
  row = std::clamp(row, 0, SizeList->Count() - 1);
  last_selected_ = row;
  SizeList->Item(row)->SetSelected(true);
  SizeList->Item(row)->MakeVisible(false);
}

// The keys of the list are the window's: the same on every backend.
void TSizeForm::SizeListKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (editor_running_ || (Shift & (ssAlt | ssCtrl))) return;
  const int row = SelectedRow(), page = 5;
  switch (Key) {
    case kVkReturn:
      StartClick(StartButton);
      break;
    case kVkEscape:
      CancelClick(CancelButton);
      break;
    case kVkUp:
      SelectRow(row - 1);
      break;
    case kVkDown:
      SelectRow(row + 1);
      break;
    case kVkPrior:
      SelectRow(row - page);
      break;
    case kVkNext:
      SelectRow(row + page);
      break;
    case kVkHome:
      SelectRow(0);
      break;
    case kVkEnd:
      SelectRow(SizeList->Count() - 1);
      break;
    default:
      return;
  }
  Key = 0;
}

void TSizeForm::SizeListDrawItem(TListView* Sender, TListItem* Item, const TRect& Rect,
                                 TOwnerDrawState) {
  TCanvas* canvas = Sender->Canvas;
  const bool selected = Item->Selected();
  canvas->Brush.SetColor(selected ? clHighlight : clWindow);
  canvas->Font.Color = selected ? clHighlightText : clWindowText;
  canvas->TextRect(Rect, Rect.Left + Scale(4), Rect.Top + Scale(1), Item->Caption());
}

void TSizeForm::SizeListResize(TObject*) {
  SizeList->SetColumnWidth(0, SizeList->ClientWidth());
  SizeList->HideHorzScrollBar();
}

void TSizeForm::StartClick(TObject*) {
  if (editor_running_) return;
  const int row = SelectedRow();
  if (row < 0) return;
  const SizeChoice chosen{offer_.options[static_cast<size_t>(row)].mode, LockMouseBox->Checked(),
                          AskSizeBox->Checked()};
  const SizeWrite write = WhatToWrite(now_, chosen);
  if (write.Any()) {
    try {
      SettingsFile file(settings_path_);
      using namespace window_settings;
      const WindowSize size = chosen.mode.size;
      if (write.width) file.WriteNumber(kSection, kWidthKey, size.width);
      if (write.height) file.WriteNumber(kSection, kHeightKey, size.height);
      if (write.fullscreen) file.WriteNumber(kSection, kFullscreenKey, chosen.mode.fullscreen);
      if (write.lockmouse) file.WriteNumber(kSection, kLockMouseKey, chosen.lockmouse);
      if (write.asksize) file.WriteNumber(kSection, kAskSizeKey, chosen.asksize);
      file.Release();
    } catch (const EIniFileException&) {
      // The window stays, and nothing starts.
      throw EIniFileException(SayNarrow(Txt::UnableToWrite, {{"path", shown_path_}}));
    }
  }
  started_ = true;
  chosen_ = chosen;
  Close();
}

void TSizeForm::CancelClick(TObject*) {
  if (!editor_running_) Close();
}

// While the editor runs the window stays on screen, disabled; presses that
// were already on their way (a double click, Enter) are ignored.
void TSizeForm::KeysClick(TObject*) {
  if (editor_running_) return;
  editor_running_ = true;
  SetEnabled(false);
  try {
    run_editor_();
  } catch (...) {
    // Enabled before the box shows, which it owns.
    EditorEnded();
    throw;
  }
  EditorEnded();
}

void TSizeForm::EditorEnded() {
  editor_running_ = false;
  SetEnabled(true);
  BringToFront();
  SizeList->SetFocus();
}
