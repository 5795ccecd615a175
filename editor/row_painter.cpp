// Paints the list's rows: in each cell the name part of its text at an
// indent, and the code part of a key label right-aligned, grey on rows that
// are not selected.
#include <string>

#include "Unit1.h"
#include "key_text.h"

namespace {
constexpr int kCodeMargin = 15;  // between a code part and its cell's right edge
}  // namespace

void TForm1::ListView1DrawItem(TListView* Sender, TListItem* Item, const TRect& Rect,
                               TOwnerDrawState) {
  TCanvas& canvas = *Sender->Canvas;
  TRect r = Rect;
  canvas.FillRect(r);
  const bool selected = Item->Selected();
  if (selected) canvas.Brush.SetColor(clHighlight);

  const int rowRight = r.Right;
  const bool hasSubItem = !Item->SubItems().empty();
  if (hasSubItem) r.Right = r.Left + Sender->ColumnWidth(0);
  r.Left += 2;

  auto DrawCell = [&](const std::string& text, int indent) {
    const size_t separator = text.find(kLabelSeparator);
    canvas.Font.Color = selected ? clHighlightText : clWindowText;
    canvas.TextRect(r, r.Left + indent, r.Top, text.substr(0, separator));
    if (separator == std::string::npos) return;

    if (!selected) canvas.Font.Color = clBtnShadow;
    const TColor brush = canvas.Brush.Color();
    canvas.Brush.SetStyle(bsClear);
    canvas.DrawTextRight(TRect{r.Left, r.Top, r.Right - kCodeMargin, r.Bottom},
                         text.substr(separator + 1));
    canvas.Brush.SetStyle(bsSolid);
    canvas.Brush.SetColor(brush);
  };

  DrawCell(Item->Caption(), 4);
  if (hasSubItem) {
    r.Left = r.Right;
    r.Right = rowRight;
    DrawCell(Item->SubItems()[0], 6);
  }
}
