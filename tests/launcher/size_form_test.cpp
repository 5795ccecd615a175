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

  void Start(WindowSize work, const std::string& path = "",
             std::function<void()> run_editor = nullptr) {
    form = nullptr;
    app.reset();
    backend.reset();
    const std::string file = path.empty() ? Ini() : path;
    backend = std::make_unique<HeadlessBackend>();
    app = std::make_unique<TApplication>();
    app->Initialize();
    app->CreateForm(form, SizeFormInputs{work, window_settings::Read(file.c_str()), file,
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

// A player's qv4.ini: the editor's keys and comments around the section.
const char kPlayerFile[] =
    "; my keys\r\n[Controls]\r\nKey65=66\r\nKey66=65\r\n\r\n[QV4Controls]\r\nTitle=Tasten\r\n";

TEST_F(SizeFormTest, FirstStartOffersTheScreensSizesWithTheDefaultChosenAndTheListFocused) {
  WriteIni(kPlayerFile);
  Start({1920, 1040});
  EXPECT_EQ(backend->appTitle, "QV4 Launcher");
  EXPECT_EQ(form->Caption(), "QV4 Launcher");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"640 x 480", "800 x 600", "1024 x 768",
                                              "1280 x 960  (largest that fits)"}));
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(backend->FocusedControl(), form->SizeList);
  EXPECT_FALSE(form->Started());
}

TEST_F(SizeFormTest, KeysMoveTheChoiceAndEnterStartsWithIt) {
  WriteIni(kPlayerFile);
  Start({3840, 2160});
  struct Step {
    int key;
    int selected;
  };
  const Step steps[] = {{kVkDown, 3},  {kVkDown, 4}, {kVkUp, 3},   {kVkEnd, 7},
                        {kVkDown, 7},  {kVkHome, 0}, {kVkUp, 0},   {kVkNext, 5},
                        {kVkPrior, 0}, {kVkDown, 1}, {kVkDown, 2}, {kVkDown, 3}};
  for (const Step& step : steps) {
    backend->PressKey(step.key);
    EXPECT_EQ(Selected(), step.selected) << step.key;
  }
  backend->PressKey(kVkReturn);
  EXPECT_TRUE(form->Started());
  EXPECT_TRUE(backend->Closed());
  EXPECT_EQ(form->Chosen(), (WindowSize{1280, 960}));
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
      {"Start keeps the size: the file is untouched", set, "1280 x 960", {}, true, true, set},
      {"Esc", set, "1280 x 960", {kVkDown}, false, false, set},
      {"Cancel", set, "1280 x 960", {kVkDown}, false, false, set},
      {"a larger size",
       set,
       "1280 x 960",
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
    Start({1920, 1080});
    ASSERT_EQ(Rows()[static_cast<size_t>(Selected())], c.chosen_now);
    for (int key : c.keys) backend->PressKey(key);
    if (std::string(c.name) == "Esc") backend->PressKey(kVkEscape);
    else backend->ClickButton(c.button_start ? form->StartButton : form->CancelButton);
    EXPECT_TRUE(backend->Closed());
    EXPECT_EQ(form->Started(), c.started);
    EXPECT_EQ(ReadIni(), c.file);
  }
}

TEST_F(SizeFormTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStays) {
  // A folder that is not there: neither the file nor a temporary one beside it.
  const std::string missing = dir.File("not there") + "/qv4.ini";
  Start({1920, 1080}, missing);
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
  Start({1920, 1080});
  EXPECT_EQ(form->KeysButton, nullptr) << "no editor in the folder, yet a Keys button";
  EXPECT_EQ(form->TabList().size(), 3u);

  // What the editor saves: one more key.
  const std::string saved =
      "; my keys\r\n[Controls]\r\nKey65=66\r\nKey66=65\r\nKey67=68\r\n\r\n[QV4Controls]\r\n"
      "Title=Tasten\r\n";
  int runs = 0;
  Start({1920, 1080}, "", [&] {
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
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(backend->FocusedControl(), form->SizeList);
  EXPECT_TRUE(backend->errorBoxes.empty());

  backend->PressKey(kVkReturn);
  EXPECT_TRUE(form->Started());
  EXPECT_EQ(form->Chosen(), (WindowSize{1280, 960}));
  EXPECT_EQ(ReadIni(), saved + "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\n");
}

TEST_F(SizeFormTest, AnEditorThatCannotStartIsReportedAndTheWindowStaysAsItWas) {
  WriteIni(kPlayerFile);
  int runs = 0;
  Start({1920, 1080}, "", [&] {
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
  EXPECT_EQ(Selected(), 1);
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
  Start({1920, 1080}, "", [] {});
  backend->ResizeClient(form, 1, 1);
  EXPECT_LE(form->KeysButton->BoundsRect().Right, form->StartButton->BoundsRect().Left);
  EXPECT_LE(form->StartButton->BoundsRect().Right, form->CancelButton->BoundsRect().Left);
  EXPECT_GE(form->KeysButton->BoundsRect().Left, 0);
}

}  // namespace
