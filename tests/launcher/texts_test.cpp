// The launcher's texts: looked up in [QV4Launcher] of qv4.ini, then of
// qv4lang.ini, English otherwise, with a template of every key written;
// placeholders wherever a translator puts them; nothing read before the
// first text is needed.
#include "launcher_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "game_choice.h"
#include "headless_size_form.h"
#include "outcome.h"
#include "size_form.h"
#include "test_files.h"

namespace {

// Checks the launcher's texts through small ini files in a temporary folder. A test writes the
// files it needs, points the shared Texts() object at the folder with Use, and compares what Say,
// SayNarrow, the size window or the refusal builders then give. The files have to be in place
// before the first lookup after Use, since that lookup reads them and may add missing keys to
// qv4lang.ini. The destructor turns Texts() away from the folder again, so that no test inherits
// another's translations.
class TextsTest : public testing::Test {
 protected:
  ~TextsTest() override { Texts().Use(""); }
  std::string Read(const char* name) const {
    // Binary mode keeps \r\n as it stands on disk, so line ends are compared too.
    std::ifstream in(dir.File(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const char* name, const std::string& text) const {
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // Write returns. An earlier file of that name is replaced.
    std::ofstream(dir.File(name), std::ios::binary) << text;
  }
  TempDir dir;
};

TEST_F(TextsTest, WithoutFilesTheEnglishTextsShowAndTheTemplateHoldsEveryKey) {
  Texts().Use(dir.Path() + "/");
  // Use only notes the folder. The Say below is the first lookup, and it is what loads the texts
  // and writes the template read at the end.
  EXPECT_FALSE(Texts().Loaded());
  EXPECT_EQ(Say(Txt::Title), L"QV4 Launcher");
  std::set<std::string> keys;
  std::string expected = "[QV4Launcher]\r\n";
  for (const TextEntry& text : kLauncherTexts) {
    // insert gives false in its second member for a key already in the set, which catches a key
    // listed twice.
    EXPECT_TRUE(keys.insert(text.key).second) << text.key << " twice";
    expected += std::string(text.key) + "=" + text.english + "\r\n";
  }
  // The whole file is compared, so the order of kLauncherTexts is the order of the template's
  // lines.
  EXPECT_EQ(Read("qv4lang.ini"), expected);
}

TEST_F(TextsTest, QvIniWinsThenTheLanguageFileAndPlaceholdersGoWhereTheTranslatorPutsThem) {
  // Section and key are in lower case here and still match [QV4Launcher] and Title.
  Write("qv4.ini", "[settings]\r\nwidth=800\r\n[qv4launcher]\r\ntitle=QV4-Starter\r\n");
  Write("qv4lang.ini",
        "[QV4Launcher]\r\nTitle=ignored\r\nSizeRow={height} hoch, {width} breit\r\n"
        "GameMissing=Gibt es nicht: {path} ({path}) {unknown}\r\nButtonStart=\r\n");
  Texts().Use(dir.Path() + "/");
  EXPECT_EQ(Say(Txt::Title), L"QV4-Starter");
  const SizeOption largest{{{1440, 1080}}, true, false};
  // The row comes from the file, height first, while the suffix has no key there and stays
  // English: one label can mix both.
  EXPECT_EQ(largest.Label(), "1080 hoch, 1440 breit  (largest that fits)");
  // The path itself contains {path}. Both placeholders take the value, the braces inside the value
  // are not expanded again, and {unknown} stays as written.
  EXPECT_EQ(GameMissingOutcome(L"C:\\{path}\\qv4.exe").message,
            L"Gibt es nicht: C:\\{path}\\qv4.exe (C:\\{path}\\qv4.exe) {unknown}");
  EXPECT_EQ(SayNarrow(Txt::ButtonStart), "");
  // The keys neither file holds are added; the file's own lines stay.
  const std::string lang = Read("qv4lang.ini");
  // rfind with position 0 matches only at the very start, so this holds the file's first lines in
  // place.
  EXPECT_EQ(lang.rfind("[QV4Launcher]\r\nTitle=ignored\r\nSizeRow={height} hoch", 0), 0u);
  EXPECT_NE(lang.find("\r\nButtonCancel=Cancel\r\n"), std::string::npos);
  // Title is in the language file already, so it is not added again, even though qv4.ini overrides
  // it.
  EXPECT_EQ(lang.find("\r\nTitle=QV4 Launcher"), std::string::npos);
}

TEST_F(TextsTest, ATranslationChangesEveryTextOfTheSizeWindowAndOfEachRefusal) {
  // Every translation is the English text behind a tilde. A text built from several others thus
  // shows one tilde for each part, and a part left in English shows none.
  std::string file = "[QV4Launcher]\r\n";
  for (const TextEntry& text : kLauncherTexts)
    file += std::string(text.key) + "=~" + text.english + "\r\n";
  Write("qv4lang.ini", file);
  Write("qv4.ini", "[settings]\r\nwidth=1000\r\n");
  Texts().Use(dir.Path() + "/");

  const std::string ini = dir.File("qv4.ini");
  {
    // The settings path lies in a folder that does not exist, so saving fails. The fourth value is
    // the name the error box shows in its place.
    HeadlessSizeForm shown({{{1280, 1024}, {1280, 1024}},
                            window_settings::Read(ini.c_str()),
                            dir.File("no folder") + "/qv4.ini",
                            "C:\\QV4\\qv4.ini",
                            [] {}});
    TSizeForm* form = shown.form;
    HeadlessBackend& backend = shown.backend;
    EXPECT_EQ(form->Caption(), "~QV4 Launcher");
    EXPECT_EQ(backend.appTitle, "~QV4 Launcher");
    EXPECT_EQ(form->SizeLabel->Caption(), "~Size of the game's window:");
    EXPECT_EQ(form->SizeList->ColumnCaption(0), "~Width x height");
    EXPECT_EQ(form->SizeList->Item(0)->Caption(), "~Full screen, sharp: ~1280 x 960, 2x");
    EXPECT_EQ(form->SizeList->Item(1)->Caption(), "~~640 x 480  (sharp, 1x)");
    EXPECT_EQ(form->SizeList->Item(2)->Caption(), "~800 x 600");
    EXPECT_EQ(form->SizeList->Item(3)->Caption(), "~~1000 x 768  (set now)");
    // Three tildes for three nested texts: the size row, the sharp note around it, and the
    // largest-that-fits note around both.
    EXPECT_EQ(form->SizeList->Item(5)->Caption(),
              "~~~1280 x 960  (sharp, 2x)  (largest that fits)");
    EXPECT_EQ(form->LockMouseBox->Caption(), "~Keep the mouse in the game");
    EXPECT_EQ(form->AskSizeBox->Caption(), "~Ask on every start");
    EXPECT_EQ(form->StartButton->Caption(), "~Start");
    EXPECT_EQ(form->CancelButton->Caption(), "~Cancel");
    EXPECT_EQ(form->KeysButton->Caption(), "~Keys...");
    // Enter presses Start, which tries to save and meets the missing folder.
    backend.PressKey(0x0D);
    ASSERT_EQ(backend.errorBoxes.size(), 1u);
    EXPECT_EQ(backend.errorBoxes[0],
              std::make_pair(std::string("~QV4 Launcher"),
                             std::string("~Unable to write to C:\\QV4\\qv4.ini.")));
  }

  // Every refusal, each text it is made of translated.
  game_build::FileFacts facts;
  facts.check = game_build::FileCheck::OtherWindowProc;
  Outcome chosen{};
  // The only candidate fails its check, so ChooseGame fills `chosen` with a refusal.
  ChooseGame(L"C:\\QV4", {{L"a.exe", facts}}, &chosen);
  const Outcome outcomes[] = {
      chosen,
      GameMissingOutcome(L"C:\\QV4\\qv4.exe"),
      GameUnreadableOutcome(L"C:\\QV4\\qv4.exe", L"locked"),
      NotTheGameOutcome(L"C:\\QV4\\qv4.exe", facts),
      LibraryMissingOutcome(L"C:\\QV4\\qv4_patch.dll"),
      LibraryUnusableOutcome(L"C:\\QV4\\qv4_patch.dll", {LibraryCheck::CutShort, 0, 0}),
      LibraryNotLoadedOutcome(L"C:\\QV4\\qv4_patch.dll", L"C:\\QV4\\qv4.exe"),
      PatchNotTakenOutcome(L"C:\\QV4\\qv4_patch.dll", L"sites"),
      StartRefusedOutcome(L"C:\\QV4\\qv4.exe", 740, L"elevation"),
      FailedOutcome(L"step", 5, L"denied"),
      EndedLoadingOutcome(L"C:\\QV4\\qv4.exe", 0xC0000135, L"d3dx9_43.dll"),
      EndedLoadingOutcome(L"C:\\QV4\\qv4.exe", 0xC0000139, L""),
  };
  EXPECT_EQ(EditorNotStartedText(L"C:\\QV4\\QV4Controls.exe", 193, L"not valid"),
            L"~Windows did not start C:\\QV4\\QV4Controls.exe (error 193: not valid).");
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.message.rfind(L"~", 0), 0u) << outcome.message.size();
    // The sentences added after the message are translated too.
    EXPECT_EQ(outcome.message.find(L" The game can still"), std::wstring::npos);
    // A translated sentence has its tilde between the space and the first word, so a match without
    // one means English got through.
    EXPECT_EQ(outcome.message.find(L" The game asks"), std::wstring::npos);
  }
  // These positive checks are needed because the ones in the loop also pass when a sentence is
  // missing altogether. The indices follow the order of `outcomes`: a new entry belongs at its
  // end, or the numbers here must move with it.
  EXPECT_NE(outcomes[3].message.find(L" ~The game can still"), std::wstring::npos);
  EXPECT_NE(outcomes[5].message.find(L": ~it is cut short"), std::wstring::npos);
  EXPECT_NE(outcomes[8].message.find(L" ~The game asks"), std::wstring::npos);
  EXPECT_NE(outcomes[0].message.find(L"~another build of the game"), std::wstring::npos);
  EXPECT_NE(outcomes[10].message.find(L"(status 0xC0000135): the DLL d3dx9_43.dll"),
            std::wstring::npos);
  EXPECT_NE(outcomes[11].message.find(L"(status 0xC0000139)"), std::wstring::npos);
  // Each of the library's kinds, translated.
  for (LibraryCheck check :
       {LibraryCheck::NotProgramFile, LibraryCheck::Unreadable, LibraryCheck::CutShort,
        LibraryCheck::Program, LibraryCheck::OtherMachine})
    EXPECT_NE(LibraryUnusableOutcome(L"C:\\QV4\\qv4_patch.dll", {check, 0x8664, 5})
                  .message.find(L"load: ~it "),
              std::wstring::npos)
        << static_cast<int>(check);
}

// A translation made for an earlier kit, whose texts carried addresses
// that now go to the log: those texts are English again rather than show
// the braces, and the file's other translations stay.
TEST_F(TextsTest, ATranslationThatNamesValuesTheTextsNoLongerCarryGivesWayToEnglish) {
  Write("qv4lang.ini",
        "[QV4Launcher]\r\nCheckOtherImageBase=ein anderes Programm (Abbild bei {found}, nicht "
        "{wanted})\r\nCheckOtherBuild=ein anderer Stand ({found} statt {wanted})\r\n"
        "RowsMouse=Maus: Zeile {row} ({address}) h\xe4lt {found}\r\n"
        "CheckGame=das Spiel\r\nCheckRowsOutside=ein anderes Programm {found}\r\n");
  Texts().Use(dir.Path() + "/");
  EXPECT_EQ(Say(Txt::CheckOtherImageBase), L"another program");
  EXPECT_EQ(Say(Txt::CheckOtherBuild),
            L"another build of the game (another version, or a copy changed by another patch)");
  // The English text has its own placeholder for the library's name, which is still filled in
  // after the fallback.
  EXPECT_EQ(Say(Txt::RowsMouse), L"the game's mouse handling does not lead into qv4_patch.dll");
  EXPECT_EQ(Say(Txt::CheckGame), L"das Spiel");
  // Braces a text never had are the translator's own.
  EXPECT_EQ(Say(Txt::CheckRowsOutside), L"ein anderes Programm {found}");
}

// The kit's names and the game's own size have their homes elsewhere
// (kit_files.h, window_settings.h): the English texts name them by
// placeholders, which every text knows and a translation may use.
TEST_F(TextsTest, TheKitsNamesAndTheGamesSizeComeFromTheirHomes) {
  // This searches the raw templates, before any placeholder is filled, so a name or size typed
  // straight into an English text fails here.
  for (const TextEntry& text : kLauncherTexts)
    for (const char* fact : {"qv4.ini", "qv4_patch.dll", "QV4Launcher", "640", "480"})
      EXPECT_EQ(std::string(text.english).find(fact), std::string::npos)
          << text.key << ": " << fact;
  EXPECT_NE(
      PatchNotTakenOutcome(L"C:\\QV4\\qv4_patch.dll", L"sites")
          .message.find(L"as it would have run at 640 x 480. Copy qv4_patch.dll from the kit"),
      std::wstring::npos);
  // The caller gives found and wanted; the name qv4.ini is filled in without being passed.
  EXPECT_EQ(SayNarrow(Txt::RowsSize, {{"found", "480"}, {"wanted", "768"}}),
            "the window size in the game is 480 where qv4.ini asks for 768");
  EXPECT_NE(Say(Txt::AdviceElevation).find(L"start QV4Launcher.exe with"), std::wstring::npos);
  Write("qv4lang.ini",
        "[QV4Launcher]\r\nDirectStart={launcher_file}|{library_file}|"
        "{settings_file}|{game_width}x{game_height}|{unknown}\r\n");
  // Texts were already looked up above, so Use is called again to have the file just written read.
  Texts().Use(dir.Path() + "/");
  EXPECT_EQ(Say(Txt::DirectStart), L"QV4Launcher.exe|qv4_patch.dll|qv4.ini|640x480|{unknown}");
  // A value of the caller's is not searched for placeholders.
  EXPECT_EQ(SayNarrow(Txt::UnableToWrite, {{"path", "{library_file}"}}),
            "Unable to write to {library_file}");
}

}  // namespace
