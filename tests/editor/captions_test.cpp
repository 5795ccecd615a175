// Captions from qv4.ini or qv4lang.ini, and the template written for
// translators.
#include "editor_fixture.h"

namespace {

using CaptionsTest = EditorTest;

const char kTemplate[] =
    "[QV4Controls]\r\n"
    "Title=QV4 Controls\r\n"
    "AppTitle=QV4 Keys Config\r\n"
    "PressKey=<press a key>\r\n"
    "ButtonOk=OK\r\n"
    "ButtonCancel=Cancel\r\n"
    "LabelNote=Note: to remove a key, press it twice.\r\n"
    "OldKey=Old Key\r\n"
    "NewKey=New Key\r\n";

struct Shown {
  std::string title, appTitle, pressKey, ok, cancel, note, oldKey, newKey, clear;
  bool operator==(const Shown& o) const {
    return title == o.title && appTitle == o.appTitle && pressKey == o.pressKey && ok == o.ok &&
           cancel == o.cancel && note == o.note && oldKey == o.oldKey && newKey == o.newKey &&
           clear == o.clear;
  }
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << s.title << '|' << s.appTitle << '|' << s.pressKey << '|' << s.ok << '|' << s.cancel
            << '|' << s.note << '|' << s.oldKey << '|' << s.newKey << '|' << s.clear;
}

Shown Now() {
  return {Form1->Caption(),
          Application->Title(),
          PressKeyText,
          Form1->Button1->Caption(),
          Form1->Button2->Caption(),
          Form1->Label1->Caption(),
          Form1->ListView1->ColumnCaption(0),
          Form1->ListView1->ColumnCaption(1),
          Form1->Button3->Caption()};
}

const Shown kDesign{"QV4 Controls", "QV4 Keys Config", "<press a key>",
                    "OK",           "Cancel",          "Note: to remove a key, press it twice.",
                    "Old Key",      "New Key",         "Clear"};

TEST_F(CaptionsTest, WithoutFilesTheDesignTextsBecomeATemplate) {
  Start();
  EXPECT_EQ(Now(), kDesign);
  EXPECT_EQ(ReadBytes(Lang()), kTemplate);
  EXPECT_FALSE(FileExists(Ini()));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"qv4lang.ini"}));
}

TEST_F(CaptionsTest, ASecondStartWritesNothing) {
  Start();
  app.reset();
  // The language file is the only one written: were it written now, the
  // write would fail and show an error.
  std::string why;
  if (!MakeFileReadOnly(Lang(), &why)) GTEST_SKIP() << why;
  Start();
  EXPECT_TRUE(backend->errorBoxes.empty());
  EXPECT_EQ(Now(), kDesign);
  EXPECT_EQ(ReadBytes(Lang()), kTemplate);
}

TEST_F(CaptionsTest, QvIniWinsThenTheLanguageFileThenTheDesign) {
  WriteIni("[qv4controls]\r\ntitle=Tasten\r\nPressKey=<Taste drücken>\r\nButtonOk=_\r\n");
  WriteLang(
      "[QV4Controls]\r\nTitle=ignored\r\nButtonCancel=Abbrechen\r\nLabelNote=1\r\n"
      "OldKey=Alte Taste\r\nNewKey=\r\n");
  Start();
  Shown expected = kDesign;
  expected.title = "Tasten";
  expected.pressKey = "<Taste drücken>";
  expected.ok = "_";  // present, even though it is the lookup's first default
  expected.cancel = "Abbrechen";
  expected.note = "1";  // present, even though it is the second default
  expected.oldKey = "Alte Taste";
  expected.newKey = "";
  EXPECT_EQ(Now(), expected);
  // Only the one key that neither file holds is added.
  EXPECT_EQ(ReadBytes(Lang()),
            "[QV4Controls]\r\nTitle=ignored\r\nButtonCancel=Abbrechen\r\nLabelNote=1\r\n"
            "OldKey=Alte Taste\r\nNewKey=\r\nAppTitle=QV4 Keys Config\r\n");
  // The prompt row, built after the captions, shows the looked-up text.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"<Taste drücken>"}}));
}

TEST_F(CaptionsTest, ClearIsNeverTranslated) {
  WriteIni("[QV4Controls]\nClear=Leeren\nButtonClear=Leeren\nButton3=Leeren\n");
  Start();
  EXPECT_EQ(Form1->Button3->Caption(), "Clear");
}

TEST_F(CaptionsTest, AllKeysInQvIniNeedNoWritableFolder) {
  WriteIni(kTemplate);
  std::string why;
  if (!MakeFolderReadOnly(dir.Path(), &why)) GTEST_SKIP() << why;
  Start();
  EXPECT_TRUE(backend->errorBoxes.empty());
  EXPECT_EQ(Now(), kDesign);
  EXPECT_FALSE(FileExists(Lang()));
}

TEST_F(CaptionsTest, AnUnwritableTemplateIsReportedAndTheMapStillLoads) {
  WriteIni(
      "[QV4Controls]\nTitle=Tasten\nAppTitle=Tasten-Editor\n"
      "[Controls]\nKey65=66\n");
  std::string why;
  if (!MakeFolderReadOnly(dir.Path(), &why)) GTEST_SKIP() << why;
  Start();
  // PressKey is the first key neither file holds: it and every later
  // caption keep their design texts.
  Shown expected = kDesign;
  expected.title = "Tasten";
  expected.appTitle = "Tasten-Editor";
  EXPECT_EQ(Now(), expected);
  ASSERT_EQ(backend->errorBoxes.size(), 1u);
  EXPECT_EQ(backend->errorBoxes[0].first, "Tasten-Editor");
  EXPECT_EQ(backend->errorBoxes[0].second, "Unable to write to " + Lang() + ".");
  // The player can go on editing.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{Row('A', 'B'), PromptRow()}));
  Press('C');
  Press('D');
  EXPECT_EQ(KeyMap['C'], 'D');
}

}  // namespace
