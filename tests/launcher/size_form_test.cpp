// The launcher's size window on the in-memory backend: what it offers,
// what its keys do, what Start writes and what happens when it cannot.
#include "size_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "errors.h"
#include "headless/headless.h"
#include "key_codes.h"
#include "test_files.h"

namespace {

class SizeFormTest : public testing::Test {
 protected:
  std::string Ini() const { return dir.File("qv4.ini"); }
  void WriteIni(const std::string& text) { std::ofstream(Ini(), std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(Ini(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void Start(Screen screen, const std::string& path = "",
             std::function<void()> run_editor = nullptr) {
    form = nullptr;
    app.reset();
    backend.reset();
    const std::string file = path.empty() ? Ini() : path;
    backend = std::make_unique<HeadlessBackend>();
    app = std::make_unique<TApplication>();
    app->Initialize();
    app->CreateForm(form, SizeFormInputs{screen, window_settings::Read(file.c_str()), file,
                                         "C:\\Games\\QV4\\qv4.ini", std::move(run_editor)});
    app->Run();
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < form->SizeList->Count(); ++i)
      rows.push_back(form->SizeList->Item(i)->Caption());
    return rows;
  }
  int Selected() const {
    for (int i = 0; i < form->SizeList->Count(); ++i)
      if (form->SizeList->Item(i)->Selected()) return i;
    return -1;
  }

  TempDir dir;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<TApplication> app;
  TSizeForm* form = nullptr;
};

// Monitors as Xvfb has them: no taskbar.
const Screen k1080{{1920, 1080}, {1920, 1080}};
const Screen k1024{{1280, 1024}, {1280, 1024}};

// A player's qv4.ini: the editor's keys and comments around the section.
const char kPlayerFile[] =
    "; my keys\r\n[Controls]\r\nKey65=66\r\nKey66=65\r\n\r\n[QV4Controls]\r\nTitle=Tasten\r\n";

TEST_F(SizeFormTest, FirstStartOffersTheScreensSizesWithTheDefaultChosenAndTheListFocused) {
  WriteIni(kPlayerFile);
  Start({{1920, 1080}, {1920, 1040}});
  EXPECT_EQ(backend->appTitle, "QV4 Launcher");
  EXPECT_EQ(form->Caption(), "QV4 Launcher");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Full screen, 1440 x 1080",
                                              "Full screen, sharp: 1280 x 960, 2x",
                                              "640 x 480  (sharp, 1x)", "800 x 600", "1024 x 768",
                                              "1280 x 960  (sharp, 2x)  (largest that fits)"}));
  EXPECT_EQ(Selected(), 4);
  EXPECT_FALSE(form->LockMouseBox->Checked());
  EXPECT_FALSE(form->AskSizeBox->Checked());
  EXPECT_EQ(form->LockMouseBox->Caption(), "Keep the mouse in the game");
  EXPECT_EQ(form->AskSizeBox->Caption(), "Ask on every start");
  EXPECT_EQ(backend->FocusedControl(), form->SizeList);
  EXPECT_FALSE(form->Started());
}

// Sizes scaled for a game left unaware: the window says so above them, and
// marks none sharp.
TEST_F(SizeFormTest, ScaledSizesAreSaidToBeScaled) {
  WriteIni("[settings]\r\ndpiaware=0\r\n");
  for (bool scaled : {true, false}) {
    SCOPED_TRACE(scaled ? "scaled" : "the monitor's pixels");
    Start({{1280, 720}, {1280, 693}, scaled});
    EXPECT_EQ(form->SizeLabel->Caption(),
              scaled ? "Size of the game's window (scaled):" : "Size of the game's window:");
    EXPECT_EQ(Rows().at(scaled ? 1 : 2), scaled ? "640 x 480" : "640 x 480  (sharp, 1x)");
  }
}

TEST_F(SizeFormTest, KeysMoveTheChoiceAndEnterStartsWithIt) {
  WriteIni(kPlayerFile);
  Start({{3840, 2160}, {3840, 2160}});
  struct Step {
    int key;
    int selected;
  };
  const Step steps[] = {{kVkDown, 5}, {kVkDown, 6}, {kVkUp, 5},   {kVkEnd, 10},  {kVkDown, 10},
                        {kVkHome, 0}, {kVkUp, 0},   {kVkNext, 5}, {kVkPrior, 0}, {kVkDown, 1},
                        {kVkDown, 2}, {kVkDown, 3}, {kVkDown, 4}, {kVkDown, 5}};
  for (const Step& step : steps) {
    backend->PressKey(step.key);
    EXPECT_EQ(Selected(), step.selected) << step.key;
  }
  backend->PressKey(kVkReturn);
  EXPECT_TRUE(form->Started());
  EXPECT_TRUE(backend->Closed());
  EXPECT_EQ(form->Chosen().mode, (SizeMode{{1280, 960}, false}));
  // The rest of the file byte for byte, the section added at its end.
  EXPECT_EQ(ReadIni(), std::string(kPlayerFile) + "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\n");
  EXPECT_TRUE(backend->errorBoxes.empty());
}

// Only a key whose value changes is written: the other's line, blanks
// around its "=" included, stays byte for byte.
TEST_F(SizeFormTest, StartWritesOnlyWhatChangesAndCancelWritesNothing) {
  const std::string set = "[Settings]\r\nheight=960\r\nwidth = 1280\r\n[Controls]\r\n";
  struct Case {
    const char* name;
    std::string before;
    const char* chosen_now;  // the row chosen when the window opens
    std::vector<int> keys;
    bool button_start, started;
    std::string file;
  };
  const Case cases[] = {
      {"Start keeps the size: the file is untouched",
       set,
       "1280 x 960  (sharp, 2x)",
       {},
       true,
       true,
       set},
      {"Esc", set, "1280 x 960  (sharp, 2x)", {kVkDown}, false, false, set},
      {"Cancel", set, "1280 x 960  (sharp, 2x)", {kVkDown}, false, false, set},
      {"a larger size",
       set,
       "1280 x 960  (sharp, 2x)",
       {kVkDown},
       true,
       true,
       "[Settings]\r\nheight=1080\r\nwidth=1440\r\n[Controls]\r\n"},
      {"only the height changes",
       "[Settings]\r\nheight = 1024\r\nwidth = 1280\r\n[Controls]\r\n",
       "1280 x 1024  (set now)",
       {kVkUp},
       true,
       true,
       "[Settings]\r\nheight=960\r\nwidth = 1280\r\n[Controls]\r\n"},
      {"only the width changes",
       "[Settings]\r\n height = 960 \r\nwidth=1200\r\n[Controls]\r\n",
       "1200 x 960  (set now)",
       {kVkDown},
       true,
       true,
       "[Settings]\r\n height = 960 \r\nwidth=1280\r\n[Controls]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.before);
    Start(k1080);
    ASSERT_EQ(Rows()[static_cast<size_t>(Selected())], c.chosen_now);
    for (int key : c.keys) backend->PressKey(key);
    if (std::string(c.name) == "Esc") backend->PressKey(kVkEscape);
    else backend->ClickButton(c.button_start ? form->StartButton : form->CancelButton);
    EXPECT_TRUE(backend->Closed());
    EXPECT_EQ(form->Started(), c.started);
    EXPECT_EQ(ReadIni(), c.file);
  }
}

// On each monitor: the row and the boxes the player chooses, what Start
// writes (only what changes, the rest byte for byte), and what the window
// shows when it opens again.
TEST_F(SizeFormTest, OnEachMonitorTheChoiceIsWrittenAndShownAgain) {
  struct Case {
    const char* name;
    Screen screen;
    std::string before;
    int row;
    bool click_lockmouse, click_asksize;
    std::string after;
    const char* shown_again;
    bool lockmouse, asksize;
  };
  const std::string fs1440 = "[settings]\r\nwidth=1440\r\nheight=1080\r\nfullscreen=1\r\n";
  const Case cases[] = {
      {"1920 x 1080, full screen: the mouse kept, as full screen has it", k1080, kPlayerFile, 0,
       false, false, std::string(kPlayerFile) + "\r\n" + fs1440, "Full screen, 1440 x 1080", true,
       false},
      {"1920 x 1080, sharp full screen, the mouse free, ask on every start", k1080, kPlayerFile, 1,
       true, true,
       std::string(kPlayerFile) +
           "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\nfullscreen=1\r\nlockmouse=0\r\n"
           "asksize=1\r\n",
       "Full screen, sharp: 1280 x 960, 2x", false, true},
      {"1920 x 1080, a 1440 x 1080 window", k1080, kPlayerFile, 6, false, false,
       std::string(kPlayerFile) + "\r\n[settings]\r\nwidth=1440\r\nheight=1080\r\n",
       "1440 x 1080  (largest that fits)", false, false},
      {"1280 x 1024, full screen is the sharp size", k1024, kPlayerFile, 0, false, false,
       std::string(kPlayerFile) + "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\nfullscreen=1\r\n",
       "Full screen, sharp: 1280 x 960, 2x", true, false},
      {"1280 x 1024, a window with the mouse kept", k1024, kPlayerFile, 3, true, false,
       std::string(kPlayerFile) + "\r\n[settings]\r\nwidth=1024\r\nheight=768\r\nlockmouse=1\r\n",
       "1024 x 768", true, false},
      // Full screen set on the larger monitor: shown as set, then a window.
      {"1280 x 1024, from full screen 1440 x 1080 to a window", k1024,
       "; mine\r\n" + fs1440 + "centre=1\r\n", 5, false, false,
       "; mine\r\n[settings]\r\nwidth=1280\r\nheight=960\r\nfullscreen=0\r\ncentre=1\r\n",
       "1280 x 960  (sharp, 2x)  (largest that fits)", false, false},
      {"1280 x 1024, asking cleared", k1024,
       "[settings]\r\nwidth=800\r\nheight=600\r\nasksize=1\r\n", 2, false, true,
       "[settings]\r\nwidth=800\r\nheight=600\r\nasksize=0\r\n", "800 x 600", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.before);
    Start(c.screen);
    backend->ClickRow(form->SizeList, c.row);
    if (c.click_lockmouse) backend->ClickCheckBox(form->LockMouseBox);
    if (c.click_asksize) backend->ClickCheckBox(form->AskSizeBox);
    backend->ClickButton(form->StartButton);
    EXPECT_TRUE(form->Started());
    EXPECT_EQ(ReadIni(), c.after);

    Start(c.screen);
    ASSERT_GE(Selected(), 0);
    EXPECT_EQ(Rows()[static_cast<size_t>(Selected())], c.shown_again);
    EXPECT_EQ(form->LockMouseBox->Checked(), c.lockmouse);
    EXPECT_EQ(form->AskSizeBox->Checked(), c.asksize);
    // Started again unchanged: nothing more is written.
    backend->ClickButton(form->StartButton);
    EXPECT_EQ(ReadIni(), c.after);
  }
}

// Where qv4.ini leaves the mouse to the mode, the box shows what the row
// does, until the player sets it; a "lockmouse" of the file stays as set.
TEST_F(SizeFormTest, TheMouseBoxFollowsTheRowsModeUntilThePlayerSetsIt) {
  WriteIni(kPlayerFile);
  Start(k1080);
  struct Step {
    int row;  // -1: a click on the box
    bool checked;
  };
  const Step steps[] = {{0, true},  {4, false}, {1, true},  {-1, false},
                        {0, false}, {5, false}, {-1, true}, {3, true}};
  for (const Step& step : steps) {
    if (step.row < 0) backend->ClickCheckBox(form->LockMouseBox);
    else backend->ClickRow(form->SizeList, step.row);
    EXPECT_EQ(form->LockMouseBox->Checked(), step.checked) << step.row;
  }
  // Keys move the row as clicks do.
  WriteIni(kPlayerFile);
  Start(k1080);
  backend->PressKey(kVkHome);
  EXPECT_TRUE(form->LockMouseBox->Checked());
  backend->PressKey(kVkEnd);
  EXPECT_FALSE(form->LockMouseBox->Checked());

  WriteIni("[settings]\r\nwidth=1024\r\nheight=768\r\nlockmouse=0\r\n");
  Start(k1080);
  backend->ClickRow(form->SizeList, 0);
  EXPECT_FALSE(form->LockMouseBox->Checked());
  backend->ClickButton(form->StartButton);
  EXPECT_EQ(ReadIni(),
            "[settings]\r\nwidth=1440\r\nheight=1080\r\nlockmouse=0\r\nfullscreen=1\r\n");
}

TEST_F(SizeFormTest, CancelWritesNothingWhateverTheBoxesShow) {
  WriteIni(kPlayerFile);
  Start(k1024);
  backend->ClickRow(form->SizeList, 0);
  backend->ClickCheckBox(form->LockMouseBox);
  backend->ClickCheckBox(form->AskSizeBox);
  backend->PressKey(kVkSpace);  // the box has the focus: Space clears it again
  EXPECT_FALSE(form->AskSizeBox->Checked());
  backend->ClickButton(form->CancelButton);
  EXPECT_TRUE(backend->Closed());
  EXPECT_FALSE(form->Started());
  EXPECT_EQ(ReadIni(), kPlayerFile);
}

TEST_F(SizeFormTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStays) {
  // A folder that is not there: neither the file nor a temporary one beside it.
  const std::string missing = dir.File("not there") + "/qv4.ini";
  Start(k1080, missing);
  backend->PressKey(kVkReturn);
  ASSERT_EQ(backend->errorBoxes.size(), 1u);
  EXPECT_EQ(backend->errorBoxes[0].first, "QV4 Launcher");
  EXPECT_EQ(backend->errorBoxes[0].second, "Unable to write to C:\\Games\\QV4\\qv4.ini.");
  EXPECT_FALSE(backend->Closed());
  EXPECT_FALSE(form->Started());
}

// Keys... runs the editor of the game's folder while the window waits,
// disabled; whatever reaches the window meanwhile does nothing. Then the
// window is back as it was, and Start keeps the keys the editor saved.
TEST_F(SizeFormTest, KeysRunsTheEditorWhileTheWindowWaitsAndStartKeepsWhatTheEditorSaved) {
  WriteIni(kPlayerFile);
  Start(k1080);
  EXPECT_EQ(form->KeysButton, nullptr) << "no editor in the folder, yet a Keys button";
  EXPECT_EQ(form->TabList().size(), 5u);

  // What the editor saves: one more key.
  const std::string saved =
      "; my keys\r\n[Controls]\r\nKey65=66\r\nKey66=65\r\nKey67=68\r\n\r\n[QV4Controls]\r\n"
      "Title=Tasten\r\n";
  int runs = 0;
  Start(k1080, "", [&] {
    if (++runs > 1) return;  // the press below reached the editor again
    EXPECT_FALSE(form->Enabled());
    // A second press, Enter, Esc, Start and Cancel on their way meanwhile.
    Application->Dispatch([&] { form->KeysButton->Click(); });
    uint16_t key = kVkReturn;
    form->SizeListKeyDown(form->SizeList, key, 0);
    key = kVkEscape;
    form->SizeListKeyDown(form->SizeList, key, 0);
    form->StartButton->Click();
    form->CancelButton->Click();
    WriteIni(saved);
  });
  ASSERT_NE(form->KeysButton, nullptr);
  EXPECT_EQ(form->KeysButton->Caption(), "Keys...");
  backend->PressKey(kVkDown);
  backend->ClickButton(form->KeysButton);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(form->Enabled());
  EXPECT_FALSE(backend->Closed());
  EXPECT_FALSE(form->Started());
  EXPECT_EQ(Selected(), 5);
  EXPECT_EQ(backend->FocusedControl(), form->SizeList);
  EXPECT_TRUE(backend->errorBoxes.empty());

  backend->PressKey(kVkReturn);
  EXPECT_TRUE(form->Started());
  EXPECT_EQ(form->Chosen().mode, (SizeMode{{1280, 960}, false}));
  EXPECT_EQ(ReadIni(), saved + "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\n");
}

TEST_F(SizeFormTest, AnEditorThatCannotStartIsReportedAndTheWindowStaysAsItWas) {
  WriteIni(kPlayerFile);
  int runs = 0;
  Start(k1080, "", [&] {
    ++runs;
    throw Exception("Windows did not start C:\\QV4\\QV4Controls.exe (error 193: not valid).");
  });
  backend->PressKey(kVkUp);
  backend->ClickButton(form->KeysButton);
  ASSERT_EQ(backend->errorBoxes.size(), 1u);
  EXPECT_EQ(backend->errorBoxes[0],
            std::make_pair(std::string("QV4 Launcher"),
                           std::string("Windows did not start C:\\QV4\\QV4Controls.exe (error 193: "
                                       "not valid).")));
  EXPECT_TRUE(form->Enabled());
  EXPECT_FALSE(backend->Closed());
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(backend->FocusedControl(), form->SizeList);
  EXPECT_EQ(ReadIni(), kPlayerFile);
  // Pressed again, it tries again.
  backend->ClickButton(form->KeysButton);
  EXPECT_EQ(runs, 2);
  backend->PressKey(kVkEscape);
  EXPECT_TRUE(backend->Closed());
  EXPECT_EQ(ReadIni(), kPlayerFile);
}

// However small the window is made, Keys... and Start do not overlap.
TEST_F(SizeFormTest, AtItsSmallestTheWindowShowsKeysBesideStartAndCancel) {
  Start(k1080, "", [] {});
  backend->ResizeClient(form, 1, 1);
  EXPECT_LE(form->KeysButton->BoundsRect().Right, form->StartButton->BoundsRect().Left);
  EXPECT_LE(form->StartButton->BoundsRect().Right, form->CancelButton->BoundsRect().Left);
  EXPECT_GE(form->KeysButton->BoundsRect().Left, 0);
  // The boxes between the list and the buttons, one above the other.
  EXPECT_LE(form->SizeList->BoundsRect().Bottom, form->LockMouseBox->BoundsRect().Top);
  EXPECT_LE(form->LockMouseBox->BoundsRect().Bottom, form->AskSizeBox->BoundsRect().Top);
  EXPECT_LE(form->AskSizeBox->BoundsRect().Bottom, form->StartButton->BoundsRect().Top);
  EXPECT_LE(form->SizeLabel->BoundsRect().Bottom, form->SizeList->BoundsRect().Top);
}

}  // namespace
