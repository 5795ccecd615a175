#include "size_form.h"

#include <algorithm>
#include <cstring>

#include "key_codes.h"
#include "launcher_texts.h"
#include "settings_file.h"

const char* const kSizeWindowClassName = "QV4 Launcher Size Form";
SizeFormSetup SizeSetup;

TSizeForm::TSizeForm()
    : offer_(OfferSizes(SizeSetup.work, SizeSetup.now.Effective())),
      now_(SizeSetup.now),
      settings_path_(SizeSetup.settings_path),
      shown_path_(SizeSetup.shown_path) {
  SetCaption(SayNarrow(Txt::Title));
  DesignClientWidth = 260;
  DesignClientHeight = 300;

  Label1 = new TLabel(this);
  Label1->Left = 8, Label1->Top = 8, Label1->Width = 244, Label1->Height = 13;
  Label1->SetCaption(SayNarrow(Txt::SizeLabel));

  ListView1 = new TListView(this);
  ListView1->Left = 8, ListView1->Top = 26, ListView1->Width = 244, ListView1->Height = 236;
  ListView1->Anchors = akLeft | akTop | akRight | akBottom;
  ListView1->TabOrder = 0;
  ListView1->Columns = {{SayNarrow(Txt::SizeColumn), 220}};

  Button1 = new TButton(this);
  Button1->Left = 106, Button1->Top = 268, Button1->Width = 70, Button1->Height = 25;
  Button1->Anchors = akRight | akBottom;
  Button1->TabOrder = 1;
  Button1->SetCaption(SayNarrow(Txt::ButtonStart));

  Button2 = new TButton(this);
  Button2->Left = 182, Button2->Top = 268, Button2->Width = 70, Button2->Height = 25;
  Button2->Anchors = akRight | akBottom;
  Button2->TabOrder = 2;
  Button2->SetCaption(SayNarrow(Txt::ButtonCancel));

  OnCreate = [this](TObject* s) { FormCreate(s); };
  ListView1->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) {
    ListView1KeyDown(s, k, sh);
  };
  ListView1->OnDrawItem = [this](TListView* s, TListItem* i, const TRect& r, TOwnerDrawState st) {
    ListView1DrawItem(s, i, r, st);
  };
  ListView1->OnResize = [this](TObject* s) { ListView1Resize(s); };
  ListView1->OnChanging = [this](TObject* s, TListItem* i, TItemChange c, bool& a) {
    ListView1Changing(s, i, c, a);
  };
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };
}

void TSizeForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  std::memset(Params.WinClassName, 0, sizeof Params.WinClassName);
  std::memcpy(Params.WinClassName, kSizeWindowClassName, std::strlen(kSizeWindowClassName));
}

void TSizeForm::FormCreate(TObject*) {
  Application->SetTitle(Caption());
  SetMinWindowSize(Scale(200), Scale(200));
  for (const SizeOption& option : offer_.options) ListView1->Add()->SetCaption(option.Label());
  SelectRow(offer_.selected);
  ListView1->SetFocus();
}

int TSizeForm::SelectedRow() const {
  for (int i = 0; i < ListView1->Count(); ++i)
    if (ListView1->Item(i)->Selected()) return i;
  return last_selected_;
}

// Every change of a row's state passes here first, while the list still
// shows the selection before it: so the row last selected is known also
// when a click on the empty part of the list takes the selection away.
void TSizeForm::ListView1Changing(TObject*, TListItem*, TItemChange Change, bool&) {
  if (Change != ctState) return;
  for (int i = 0; i < ListView1->Count(); ++i)
    if (ListView1->Item(i)->Selected()) last_selected_ = i;
}

void TSizeForm::SelectRow(int row) {
  if (ListView1->Count() == 0) return;
  row = std::clamp(row, 0, ListView1->Count() - 1);
  last_selected_ = row;
  ListView1->Item(row)->SetSelected(true);
  ListView1->Item(row)->MakeVisible(false);
}

// The keys of the list are the window's: the same on every backend.
void TSizeForm::ListView1KeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (Shift & (ssAlt | ssCtrl)) return;
  const int row = SelectedRow(), page = 5;
  switch (Key) {
    case kVkReturn:
      Button1Click(Button1);
      break;
    case kVkEscape:
      Button2Click(Button2);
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
      SelectRow(ListView1->Count() - 1);
      break;
    default:
      return;
  }
  Key = 0;
}

void TSizeForm::ListView1DrawItem(TListView* Sender, TListItem* Item, const TRect& Rect,
                                  TOwnerDrawState) {
  TCanvas* canvas = Sender->Canvas;
  const bool selected = Item->Selected();
  canvas->Brush.SetColor(selected ? clHighlight : clWindow);
  canvas->Font.Color = selected ? clHighlightText : clWindowText;
  canvas->TextRect(Rect, Rect.Left + Scale(4), Rect.Top + Scale(1), Item->Caption());
}

void TSizeForm::ListView1Resize(TObject*) {
  ListView1->SetColumnWidth(0, ListView1->ClientWidth());
  ListView1->HideHorzScrollBar();
}

void TSizeForm::Button1Click(TObject*) {
  const int row = SelectedRow();
  if (row < 0) return;
  const WindowSize chosen = offer_.options[static_cast<size_t>(row)].size;
  const SizeWrite write = WhatToWrite(now_, chosen);
  if (write.width || write.height) {
    try {
      SettingsFile file(settings_path_);
      if (write.width) file.WriteNumber("settings", "width", chosen.width);
      if (write.height) file.WriteNumber("settings", "height", chosen.height);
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

void TSizeForm::Button2Click(TObject*) { Close(); }
