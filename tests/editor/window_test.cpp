// The window: start-up order, layout and column widths, the row painter,
// the error box text.
#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"

namespace {

using WindowTest = EditorTest;

TEST_F(WindowTest, StartUpSetsClassNameTitleAndMinimumSize) {
  Start();
  char expected[64] = "QV4 Controls Main Form";
  EXPECT_EQ(std::memcmp(backend->createParams.WinClassName, expected, 64), 0);
  EXPECT_EQ(backend->appTitle, "QV4 Keys Config");
  EXPECT_EQ(Form1->Caption(), "QV4 Controls");
  EXPECT_EQ(Form1->ClientWidth(), 281);
  EXPECT_EQ(Form1->ClientHeight(), 421);
  // The smallest client area is 223 x 85, whatever the frame.
  backend->ResizeClient(Form1, 10, 10);
  EXPECT_EQ(Form1->ClientWidth(), 223);
  EXPECT_EQ(Form1->ClientHeight(), 85);
}

// A program's class name replaces the form's default whole: nothing of a
// longer name stays behind it, and a name too long is cut, never unended.
TEST(SetWinClassName, ReplacesTheWholeFieldAndCutsTooLongNames) {
  TCreateParams params;
  std::memset(params.WinClassName, 'x', sizeof params.WinClassName);
  SetWinClassName(params, "QV4");
  char expected[64] = "QV4";
  EXPECT_EQ(std::memcmp(params.WinClassName, expected, 64), 0);

  const std::string longName(100, 'n');
  SetWinClassName(params, longName.c_str());
  EXPECT_EQ(std::string(params.WinClassName), longName.substr(0, 63));
}

TEST_F(WindowTest, ControlsKeepTheirDistancesToAnchoredEdges) {
  Start();
  auto bounds = [](TControl* c) { return c->BoundsRect(); };
  EXPECT_EQ(bounds(Form1->ListView1), (TRect{8, 8, 273, 363}));
  backend->ResizeClient(Form1, 223, 85);
  EXPECT_EQ(bounds(Form1->ListView1), (TRect{8, 8, 215, 27}));  // 207 x 19
  EXPECT_EQ(bounds(Form1->Button3), (TRect{8, 52, 73, 77}));
  EXPECT_EQ(bounds(Form1->Button1), (TRect{79, 52, 144, 77}));
  EXPECT_EQ(bounds(Form1->Button2), (TRect{150, 52, 215, 77}));
  EXPECT_EQ(bounds(Form1->Label1), (TRect{8, 33, 190, 46}));
  backend->ResizeClient(Form1, 600, 500);
  EXPECT_EQ(bounds(Form1->ListView1), (TRect{8, 8, 592, 442}));
  EXPECT_EQ(bounds(Form1->Button2), (TRect{527, 467, 592, 492}));
}

TEST_F(WindowTest, ColumnsSplitTheListWidthOnEveryResize) {
  Start();
  TListView* list = Form1->ListView1;
  EXPECT_TRUE(backend->ScrollBarHidden(list));
  const struct {
    int clientWidth;  // of the window
    int column0, column1;
  } cases[] = {
      {281, 130, 131},   // list client width 261
      {280, 130, 130},   // 260
      {1200, 590, 590},  // maximized
      {223, 101, 102},   // then at once the smallest: step 1 asks for less than 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientWidth);
    backend->ResizeClient(Form1, c.clientWidth, 421);
    EXPECT_EQ(list->ColumnWidth(0), c.column0);
    EXPECT_EQ(list->ColumnWidth(1), c.column1);
    EXPECT_EQ(c.column0 + c.column1, list->ClientWidth());
  }
  // A dragged divider stays until the next resize.
  backend->DragColumn(list, 0, 150);
  EXPECT_EQ(list->ColumnWidth(0), 150);
  backend->ResizeClient(Form1, 281, 421);
  EXPECT_EQ(list->ColumnWidth(0), 130);
  EXPECT_EQ(list->ColumnWidth(1), 131);
}

// A player's map: the 26 letters, the 10 digits and F1 to F4, each remapped.
std::string ManyKeys(int count) {
  std::vector<int> codes;
  for (int k = 'A'; k <= 'Z'; ++k) codes.push_back(k);
  for (int k = '0'; k <= '9'; ++k) codes.push_back(k);
  for (int k = 112; k <= 115; ++k) codes.push_back(k);
  std::string ini = "[Controls]\r\n";
  for (int i = 0; i < count; ++i)
    ini += "Key" + std::to_string(codes[i]) + "=" + std::to_string(codes[(i + 1) % codes.size()]) +
           "\r\n";
  return ini;
}

TEST_F(WindowTest, ColumnsFollowTheVerticalScrollBarBothWays) {
  WriteIni(ManyKeys(40));
  Start();
  TListView* list = Form1->ListView1;
  auto expectSplit = [&](bool bar) {
    EXPECT_EQ(backend->VertScrollBarShown(list), bar);
    const int w = list->ClientWidth();
    EXPECT_EQ(w, 261 - (bar ? HeadlessBackend::kScrollBarWidth : 0));
    EXPECT_EQ(list->ColumnWidth(0), w / 2);
    EXPECT_EQ(list->ColumnWidth(1), w - w / 2);
    EXPECT_FALSE(backend->HorzScrollBarNeeded(list));
    // The prompt row is selected and in view.
    EXPECT_EQ(SelectedRow(), list->Count() - 1);
    EXPECT_EQ(backend->VisibleRows(list).second, list->Count() - 1);
  };
  ASSERT_EQ(list->Count(), 41);
  expectSplit(true);
  backend->ClickButton(Form1->Button3);
  ASSERT_EQ(list->Count(), 1);
  expectSplit(false);
}

TEST_F(WindowTest, ColumnsFollowTheScrollBarAsCapturesAddAndRemoveRows) {
  // 22 keys and the prompt row fit the list at its design size; a 24th row
  // needs the scroll bar.
  WriteIni(ManyKeys(22));
  Start();
  TListView* list = Form1->ListView1;
  const struct {
    int key;
    int rows;
    bool bar;
  } steps[] = {
      {116, 23, false},  // F5 starts a capture: its row replaces the prompt row
      {117, 24, true},   // F5 acts as F6; the prompt row comes back
      {116, 23, false},  // capture of F5 again, in its row: no prompt row
      {116, 23, false},  // F5 twice: its row goes, the prompt row comes back
      {118, 23, false}, {119, 24, true},
  };
  EXPECT_FALSE(backend->VertScrollBarShown(list));
  for (const auto& step : steps) {
    SCOPED_TRACE(step.key);
    Press(step.key);
    ASSERT_EQ(list->Count(), step.rows);
    EXPECT_EQ(backend->VertScrollBarShown(list), step.bar);
    const int w = list->ClientWidth();
    EXPECT_EQ(list->ColumnWidth(0), w / 2);
    EXPECT_EQ(list->ColumnWidth(1), w - w / 2);
  }
  ExpectConsistent();
}

TEST(ScalePixels, RoundsToTheNearestPixelAndComesBack) {
  const struct {
    int pixels, to, from, scaled;
  } cases[] = {
      {281, 144, 96, 422},                       // 421.5: halves away from zero, as MulDiv
      {11, 144, 96, 17},                         // the font at 150 %
      {355, 120, 96, 444},                       // 443.75
      {8, 120, 96, 10},    {335, 96, 144, 223},  // back from 144 dpi
      {-3, 144, 96, -5},                         // -4.5
      {223, 96, 96, 223},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScalePixels(c.pixels, c.to, c.from), c.scaled) << c.pixels << " at " << c.to;
}

TEST(ErrorBoxText, AFullStopFollowsLettersButNotPunctuation) {
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"Unable to write to C:\\qv4.ini", "Unable to write to C:\\qv4.ini."},
      {"Done.", "Done."},
      {"", ""},
      {"Really!", "Really!"},   // '!' sorts before '.'
      {"a-", "a-"},             // so does '-'
      {"a/", "a/."},            // '/' sorts after '.'
      {"caf\xE9", "caf\xE9."},  // 8-bit characters sort after '.'
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text) << c.message;
}

// ---------------------------------------------------------------- painter

struct Call {
  std::string op;  // fill, text, right
  TRect rect;
  int x = 0, y = 0;
  std::string text;
  TColor font = clNone, brush = clNone;
  TBrushStyle style = bsSolid;
  bool operator==(const Call& o) const {
    return op == o.op && rect == o.rect && x == o.x && y == o.y && text == o.text &&
           font == o.font && brush == o.brush && style == o.style;
  }
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.op << " [" << c.rect.Left << ',' << c.rect.Top << ',' << c.rect.Right << ','
            << c.rect.Bottom << "] at " << c.x << ',' << c.y << " '" << c.text << "' font "
            << c.font << " brush " << c.brush << (c.style == bsClear ? " clear" : "");
}

class RecordingCanvas : public TCanvas {
 public:
  std::vector<Call> calls;
  void FillRect(const TRect& r) override { Record({"fill", r, 0, 0, ""}); }
  void TextRect(const TRect& r, int x, int y, const std::string& text) override {
    Record({"text", r, x, y, text});
  }
  void DrawTextRight(const TRect& r, const std::string& text) override {
    Record({"right", r, 0, 0, text});
  }

 private:
  void Record(Call c) {
    c.font = Font.Color;
    c.brush = Brush.Color();
    c.style = Brush.Style();
    if (c.op == "fill") c.font = clNone;
    calls.push_back(c);
  }
};

class PainterTest : public EditorTest {
 protected:
  void SetUp() override {
    WriteIni("[Controls]\nKey65=0\nKey66=67\n");
    Start();
    Form1->ListView1->SetColumnWidth(0, kW);
  }
  std::vector<Call> Paint(int row) {
    RecordingCanvas canvas;  // as the list prepares it
    canvas.Brush.SetColor(clWindow);
    Form1->ListView1->Canvas = &canvas;
    Form1->ListView1DrawItem(Form1->ListView1, Form1->ListView1->Item(row), kRow, 0);
    Form1->ListView1->Canvas = nullptr;
    // Whatever the painter did with the brush, it ends solid.
    EXPECT_EQ(canvas.Brush.Style(), bsSolid);
    return canvas.calls;
  }
  static constexpr int kW = 100;
  static constexpr TRect kRow{10, 20, 250, 36};
};

TEST_F(PainterTest, AnUnselectedKeyRowHasGreyCodePartsAtTheCellEnds) {
  // Row 1: B -> C, not selected (the prompt row is).
  EXPECT_EQ(Paint(1), (std::vector<Call>{
                          {"fill", {10, 20, 250, 36}, 0, 0, "", clNone, clWindow},
                          {"text", {12, 20, 110, 36}, 16, 20, "B", clWindowText, clWindow},
                          {"right", {12, 20, 95, 36}, 0, 0, "(66)", clBtnShadow, clNone, bsClear},
                          {"text", {110, 20, 250, 36}, 116, 20, "C", clWindowText, clWindow},
                          {"right", {110, 20, 235, 36}, 0, 0, "(67)", clBtnShadow, clNone, bsClear},
                      }));
}

TEST_F(PainterTest, ASelectedRowIsHighlightedInBothCells) {
  Press('B');  // B's row is being captured: selected, prompt in New Key
  EXPECT_EQ(
      Paint(1),
      (std::vector<Call>{
          {"fill", {10, 20, 250, 36}, 0, 0, "", clNone, clWindow},
          {"text", {12, 20, 110, 36}, 16, 20, "B", clHighlightText, clHighlight},
          {"right", {12, 20, 95, 36}, 0, 0, "(66)", clHighlightText, clNone, bsClear},
          {"text", {110, 20, 250, 36}, 116, 20, "<press a key>", clHighlightText, clHighlight},
      }));
}

TEST_F(PainterTest, ThePromptRowIsOneCellAcrossTheRow) {
  EXPECT_EQ(Paint(2),
            (std::vector<Call>{
                {"fill", {10, 20, 250, 36}, 0, 0, "", clNone, clWindow},
                {"text", {12, 20, 250, 36}, 16, 20, "<press a key>", clHighlightText, clHighlight},
            }));
}

TEST_F(PainterTest, ANamelessKeyShowsOnlyItsCode) {
  // Row 0: A -> code 0, which has no name.
  auto calls = Paint(0);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[3].text, "");
  EXPECT_EQ(calls[4].text, "(0)");
}

TEST_F(PainterTest, ANarrowCellLeavesNoRoomForTheCode) {
  Form1->ListView1->SetColumnWidth(0, 17);  // cell 12..27: code part would end at 12
  auto calls = Paint(1);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_LE(calls[2].rect.Right, calls[2].rect.Left);
}

}  // namespace
