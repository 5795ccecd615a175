// Key capture in the list: two presses remap a key, the same key twice
// removes its remapping, Esc cancels; rows stay where they were made.
#include "editor_fixture.h"

namespace {

using Rows_ = std::vector<std::vector<std::string>>;

class CaptureTest : public EditorTest {
 protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Form1->ListView1->Focused());
  }
  // Every key press leaves the list consistent.
  void PressChecked(int vk, TShiftState shift = 0) {
    Press(vk, shift);
    ExpectConsistent();
  }
};

TEST_F(CaptureTest, TwoPressesRemapAKey) {
  PressChecked('A');
  EXPECT_EQ(CaptureKey, 'A');
  EXPECT_EQ(Rows(), (Rows_{CapturingRow('A')}));
  PressChecked('B');
  EXPECT_EQ(CaptureKey, 0);
  EXPECT_EQ(KeyMap['A'], 'B');
  EXPECT_EQ(Rows(), (Rows_{Row('A', 'B'), PromptRow()}));
}

TEST_F(CaptureTest, TheSameKeyTwiceRemovesTheRemapping) {
  PressChecked('A');
  PressChecked('B');
  PressChecked('A');
  PressChecked('A');
  EXPECT_EQ(KeyMap['A'], 'A');
  EXPECT_EQ(Rows(), (Rows_{PromptRow()}));
}

TEST_F(CaptureTest, EscCancelsAndIsNotConsumed) {
  uint16_t key = 27;
  Form1->ListView1KeyDown(nullptr, key, 0);  // idle: nothing happens
  EXPECT_EQ(key, 27);
  EXPECT_EQ(Rows(), (Rows_{PromptRow()}));

  PressChecked('A');  // a key without a remapping: its row goes again
  key = 27;
  Form1->ListView1KeyDown(nullptr, key, 0);
  EXPECT_EQ(key, 27);
  EXPECT_EQ(Rows(), (Rows_{PromptRow()}));
  ExpectConsistent();

  PressChecked('A');
  PressChecked('B');
  PressChecked('C');
  PressChecked('D');
  PressChecked('A');  // a remapped key shows its remapping again, in place
  PressChecked(27);
  EXPECT_EQ(KeyMap['A'], 'B');
  EXPECT_EQ(Rows(), (Rows_{Row('A', 'B'), Row('C', 'D'), PromptRow()}));
}

TEST_F(CaptureTest, RowsAfterARemovedOneMoveUp) {
  for (int k : {'A', 'B', 'C'}) {
    PressChecked(k);
    PressChecked('X');
  }
  PressChecked('B');
  PressChecked('B');
  EXPECT_EQ(Rows(), (Rows_{Row('A', 'X'), Row('C', 'X'), PromptRow()}));
  EXPECT_EQ(RowIndex['A'], 0);
  EXPECT_EQ(RowIndex['C'], 1);
  // Remapping anew keeps the row's place; a removed key comes back last.
  PressChecked('A');
  PressChecked('Y');
  PressChecked('B');
  PressChecked('Z');
  EXPECT_EQ(Rows(), (Rows_{Row('A', 'Y'), Row('C', 'X'), Row('B', 'Z'), PromptRow()}));
}

TEST_F(CaptureTest, KeysMayShareTargetsAndSwap) {
  for (int k : {'A', 'B', 'B', 'A', 'C', 'A'}) PressChecked(k);
  EXPECT_EQ(Rows(), (Rows_{Row('A', 'B'), Row('B', 'A'), Row('C', 'A'), PromptRow()}));
}

TEST_F(CaptureTest, TabTakesPartAsKeyNine) {
  // Tab and Shift+Tab move the focus away; the list takes it back and the
  // press counts as key 9.
  PressChecked(9);
  EXPECT_EQ(CaptureKey, 9);
  EXPECT_TRUE(Form1->ListView1->Focused());
  PressChecked(9, ssShift);
  EXPECT_EQ(KeyMap[9], 9);
  EXPECT_TRUE(Form1->ListView1->Focused());
  PressChecked('A');
  PressChecked(9, ssShift);
  EXPECT_EQ(KeyMap['A'], 9);
  // Ctrl+Tab reaches the list directly.
  PressChecked('B');
  PressChecked(9, ssCtrl);
  EXPECT_EQ(KeyMap['B'], 9);
  EXPECT_TRUE(Form1->ListView1->Focused());
}

TEST_F(CaptureTest, FocusLostWithoutTabChangesNothing) {
  PressChecked('A');
  backend->ClickButton(Form1->Button2);  // Cancel: the focus moves, then closes
  EXPECT_EQ(CaptureKey, 'A');
  EXPECT_TRUE(backend->Closed());
}

TEST_F(CaptureTest, ModifiersAndWindowKeysAreCaptured) {
  // Alt, then F4 with Alt still held: Alt acts as F4, the window stays.
  PressChecked(18, ssAlt);
  PressChecked(115, ssAlt);
  EXPECT_EQ(KeyMap[18], 115);
  EXPECT_FALSE(backend->Closed());
  // Enter and Esc press no button.
  PressChecked(13);
  PressChecked(13);
  EXPECT_FALSE(backend->Closed());
  EXPECT_EQ(KeyMap[13], 13);
}

TEST_F(CaptureTest, AHeldKeyAlternatesStartAndRemove) {
  for (int repeat = 1; repeat <= 5; ++repeat) {
    PressChecked('Q');
    EXPECT_EQ(CaptureKey, repeat % 2 ? 'Q' : 0) << repeat;
  }
  EXPECT_EQ(KeyMap['Q'], 'Q');
}

TEST_F(CaptureTest, TheUserCannotMoveTheSelection) {
  for (int k : {'A', 'B', 'C', 'D'}) PressChecked(k);
  backend->ClickRow(Form1->ListView1, 0);
  ExpectConsistent();
  // Arrow keys and typed letters go to the capture, never to the selection.
  PressChecked(38);  // Up: starts a capture of Up
  PressChecked(38);
  ExpectConsistent();
  // Keys the handler leaves alone (code 0, codes above 255) reach the
  // list's own handling, which the guard stops too.
  Press(0);
  Press(300);
  Press(36);
  Press(36);
  ExpectConsistent();
  EXPECT_EQ(SelectedRow(), Form1->ListView1->Count() - 1);
}

TEST_F(CaptureTest, CodesOutsideTheMapAreNotConsumed) {
  for (uint16_t code : {0, 256, 1000, 65535}) {
    uint16_t key = code;
    Form1->ListView1KeyDown(nullptr, key, 0);
    EXPECT_EQ(key, code);
  }
  EXPECT_EQ(Rows(), (Rows_{PromptRow()}));
  ExpectConsistent();
}

TEST_F(CaptureTest, ClearResetsEverythingAlsoDuringACapture) {
  for (int k : {'A', 'B', 'C', 'D', 'E'}) PressChecked(k);
  backend->ClickButton(Form1->Button3);
  for (int k = 1; k <= 255; ++k) ASSERT_EQ(KeyMap[k], k);
  EXPECT_EQ(CaptureKey, 0);
  EXPECT_EQ(Rows(), (Rows_{PromptRow()}));
  EXPECT_TRUE(Form1->ListView1->Focused());
  ExpectConsistent();
  // The list goes on working after it.
  PressChecked('F');
  PressChecked('G');
  EXPECT_EQ(Rows(), (Rows_{Row('F', 'G'), PromptRow()}));
}

TEST_F(CaptureTest, ManyRowsKeepTheWorkedOnRowInView) {
  for (int k = 'A'; k <= 'Z'; ++k) {
    PressChecked(k);
    PressChecked('0');
  }
  auto [first, last] = backend->VisibleRows(Form1->ListView1);
  EXPECT_EQ(last, Form1->ListView1->Count() - 1);
  EXPECT_GT(first, 0);
  PressChecked('A');  // the first row comes back into view
  EXPECT_EQ(backend->VisibleRows(Form1->ListView1).first, 0);
}

}  // namespace
