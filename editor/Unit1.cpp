#include "Unit1.h"

#include <algorithm>

#include "errors.h"
#include "key_codes.h"
#include "key_map.h"
#include "key_text.h"

namespace {
const char* const kPressKeyBuiltIn = "<press a key>";
}  // namespace

KeyTable<int16_t> RowIndex(-1);
uint8_t CaptureKey = 0;
std::string PressKeyText = kPressKeyBuiltIn;

TForm1* Form1 = nullptr;

const char* const kWindowClassName = "QV4 Controls Main Form";
const char* const kAppWindowClassName = "QV4 Controls Application";

void ResetEditorState() {
  ResetKeyMap();
  RowIndex.Fill(-1);
  CaptureKey = 0;
  PressKeyText = kPressKeyBuiltIn;
}

TForm1::TForm1() {
  SetCaption("QV4 Controls");
  DesignClientWidth = 281;
  DesignClientHeight = 421;

  // Made in this order, which is also the order of their windows.
  Label1 = new TLabel(this);
  Label1->Left = 8, Label1->Top = 369, Label1->Width = 182, Label1->Height = 13;
  Label1->Anchors = akLeft | akBottom;
  Label1->SetCaption("Note: to remove a key, press it twice.");

  ListView1 = new TListView(this);
  ListView1->Left = 8, ListView1->Top = 8, ListView1->Width = 265, ListView1->Height = 355;
  ListView1->Anchors = akLeft | akTop | akRight | akBottom;
  ListView1->TabOrder = 0;
  ListView1->Columns = {{"Old Key", 104}, {"New Key", 102}};

  Button1 = new TButton(this);
  Button1->Left = 137, Button1->Top = 388, Button1->Width = 65, Button1->Height = 25;
  Button1->Anchors = akRight | akBottom;
  Button1->TabOrder = 1;
  Button1->SetCaption("OK");

  Button2 = new TButton(this);
  Button2->Left = 208, Button2->Top = 388, Button2->Width = 65, Button2->Height = 25;
  Button2->Anchors = akRight | akBottom;
  Button2->TabOrder = 2;
  Button2->SetCaption("Cancel");

  Button3 = new TButton(this);
  Button3->Left = 8, Button3->Top = 388, Button3->Width = 65, Button3->Height = 25;
  Button3->Anchors = akLeft | akBottom;
  Button3->TabOrder = 3;
  Button3->SetCaption("Clear");

  OnCreate = [this](TObject* s) { FormCreate(s); };
  ListView1->OnChanging = [this](TObject* s, TListItem* i, TItemChange c, bool& a) {
    ListView1Changing(s, i, c, a);
  };
  ListView1->OnDrawItem = [this](TListView* s, TListItem* i, const TRect& r, TOwnerDrawState st) {
    ListView1DrawItem(s, i, r, st);
  };
  ListView1->OnExit = [this](TObject* s) { ListView1Exit(s); };
  ListView1->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) {
    ListView1KeyDown(s, k, sh);
  };
  ListView1->OnResize = [this](TObject* s) { ListView1Resize(s); };
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };
  Button3->OnClick = [this](TObject* s) { Button3Click(s); };
}

void TForm1::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  SetWinClassName(Params, kWindowClassName);
}

// ---------------------------------------------------------------- start-up

void TForm1::SetTitleAndSmallestSize() {
  Application->SetTitle("QV4 Keys Config");
  // The design's smallest client area, turned into a smallest window.
  SetMinWindowSize(Scale(223) + (WindowWidth() - ClientWidth()),
                   Scale(85) + (WindowHeight() - ClientHeight()));
}

void TForm1::FormCreate(TObject*) {
  SetTitleAndSmallestSize();
  // Captions that cannot be written as a template are no reason to leave
  // the player without a map to edit: show the error, then load the map.
  try {
    LoadCaptions();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  LoadKeyMap(*this);
}

void TForm1::ListView1Resize(TObject*) {
  const int w = ListView1->ClientWidth();
  const int h = w / 2;
  const int c0 = ListView1->ColumnWidth(0);
  // Column 1 shrinks first so that the two never add up to more than w
  // and no horizontal scroll bar shows up in between. A negative width
  // would ask the list to size the column to its contents.
  ListView1->SetColumnWidth(1, std::max(0, w - std::max(h, c0) - 1));
  ListView1->HideHorzScrollBar();
  ListView1->SetColumnWidth(0, h);
  ListView1->HideHorzScrollBar();
  ListView1->SetColumnWidth(1, w - h);
  ListView1->HideHorzScrollBar();
}

// ---------------------------------------------------------------- buttons

void TForm1::Button1Click(TObject*) {
  if (!KeyMapValid) throw Exception("The key map was not loaded, so nothing was saved");
  SaveKeyMap();
  Close();
}

void TForm1::Button2Click(TObject*) { Close(); }

void TForm1::Button3Click(TObject*) {
  // A capture in progress ends with the reset.
  CaptureKey = 0;
  for (int k = 1; k <= kLastKeyCode; ++k) {
    KeyMap[k] = static_cast<uint8_t>(k);
    RowIndex[k] = -1;
  }
  ListView1->Clear();
  PromptRowStep();
  KeyMapValid = true;
  ListView1->SetFocus();
}

// ---------------------------------------------------------------- rows

void TForm1::ListView1Changing(TObject*, TListItem*, TItemChange Change, bool& AllowChange) {
  if (Change == ctState) AllowChange = AllowStateChange;
}

TListItem* TForm1::SelectItem(TListItem* Item) {
  struct Allow {
    bool& flag;
    explicit Allow(bool& f) : flag(f) { flag = true; }
    ~Allow() { flag = false; }
  } allow(AllowStateChange);
  Item->SetSelected(true);
  Item->MakeVisible(false);
  return Item;
}

TListItem* TForm1::FillRow(TListItem* Item, uint8_t Key) {
  Item->SetCaption(KeyText(Key));
  const std::string text = Key == CaptureKey ? PressKeyText : KeyText(KeyMap[Key]);
  if (Item->SubItems().empty()) Item->AddSubItem(text);
  else Item->SetSubItem(0, text);
  return SelectItem(Item);
}

void TForm1::UpdateRow(uint8_t Key) {
  const int i = RowIndex[Key];
  const bool wanted = KeyMap[Key] != Key || Key == CaptureKey;
  if (i >= 0 && wanted) {
    FillRow(ListView1->Item(i), Key);
  } else if (i >= 0) {
    ListView1->Delete(i);
    RowIndex[Key] = -1;
    // The rows after it moved up by one.
    for (int p = i; p < ListView1->Count(); ++p) {
      const intptr_t k = ListView1->Item(p)->Data;
      if (k >= 1 && k <= kLastKeyCode) --RowIndex[static_cast<int>(k)];
    }
  } else if (wanted) {
    TListItem* item = ListView1->Add();
    FillRow(item, Key);
    RowIndex[Key] = static_cast<int16_t>(item->Index());
    item->Data = Key;
  }
}

void TForm1::RowStep(uint8_t Key) {
  RowIndex[Key] = -1;
  UpdateRow(Key);
}

void TForm1::PromptRowStep() {
  TListItem* item = ListView1->Add();
  SelectItem(item);
  item->SetCaption(PressKeyText);
}

void TForm1::FinishCapture() {
  const uint8_t k = CaptureKey;
  CaptureKey = 0;
  UpdateRow(k);
  PromptRowStep();
}

// ---------------------------------------------------------------- keys

void TForm1::ListView1KeyDown(TObject*, uint16_t& Key, TShiftState) {
  const uint16_t c = Key;
  // Before the list is first built there is nothing to capture into; codes
  // above kLastKeyCode name no key of the map.
  if (c == 0 || c > kLastKeyCode || !KeyMapValid) return;
  if (c == kVkEscape) {
    if (CaptureKey != 0) FinishCapture();
    return;  // Esc is never consumed
  }
  if (CaptureKey == 0) {
    ListView1->Delete(ListView1->Count() - 1);  // the prompt row
    CaptureKey = static_cast<uint8_t>(c);
    UpdateRow(CaptureKey);
  } else {
    KeyMap[CaptureKey] = static_cast<uint8_t>(c);
    FinishCapture();
  }
  Key = 0;
}

void TForm1::ListView1Exit(TObject*) {
  // Tab moved the focus away: take it back and treat the press as key 9.
  if (KeyHeld(kVkTab)) {
    ListView1->SetFocus();
    uint16_t key = static_cast<uint16_t>(kVkTab);
    ListView1KeyDown(ListView1, key, 0);
  }
}
