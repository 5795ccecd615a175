// The key map's stored form: what loads from section Controls, and what OK
// leaves there.
#include <string>

#include "editor_fixture.h"

namespace {

using KeyMapTest = EditorTest;

// The number is read first and then cut to eight bits: 321 is 256 + 65 and loads as 65, and -1
// loads as 255. Values that are no number leave the key mapped to itself. So does 4294967362,
// which is 2^32 + 66: it is refused as too large and does not wrap round to 66.
TEST_F(KeyMapTest, StoredValuesLoadByTheirLowEightBits) {
  const struct {
    const char* value;
    int loaded;
  } cases[] = {
      {"66", 66}, {"321", 65}, {"-1", 255}, {"0x42", 66}, {"$42", 66},   {"abc", 65},
      {"", 65},   {"0", 0},    {"65", 65},  {" 66", 66},  {"66abc", 65}, {"4294967362", 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("Key65=") + c.value);
    WriteIni(std::string("[Controls]\r\nKey65=") + c.value + "\r\n");
    Start();
    EXPECT_EQ(KeyMap[65], c.loaded);
    // A key mapped to itself has no row. Target 0 is a remapping like the others and does get one.
    if (c.loaded == 65) EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{PromptRow()}));
    else EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{Row(65, c.loaded), PromptRow()}));
    ExpectConsistent();
    app.reset();
  }
}

// With no remapping to store and no entry to remove, OK closes the window without creating
// qv4.ini.
TEST_F(KeyMapTest, NoFileMeansNoRemappingAndOkWritesNothing) {
  Start();
  for (int k = 1; k <= 255; ++k) ASSERT_EQ(KeyMap[k], k);
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{PromptRow()}));
  EXPECT_EQ(SelectedRow(), 0);
  backend->ClickButton(Form1->Button1);
  EXPECT_TRUE(backend->Closed());
  EXPECT_FALSE(FileExists(Ini()));
  EXPECT_TRUE(backend->errorBoxes.empty());
}

// The file names key 65 before key 32, yet the rows follow the codes: 32 is row 0, 65 is row 1 and
// the prompt is row 2.
TEST_F(KeyMapTest, RowsComeInCodeOrderWithThePromptRowSelectedLast) {
  WriteIni("[Controls]\nKey65=66\nKey32=13\n");
  Start();
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{Row(32, 13), Row(65, 66), PromptRow()}));
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(backend->VisibleRows(Form1->ListView1).first, 0);
  ExpectConsistent();
}

TEST_F(KeyMapTest, OkWritesRemappedKeysAndRemovesTheRest) {
  const std::string before =
      "; player's notes\r\n"
      "[settings]\r\nwidth=800\r\n\r\n"
      "[Controls]\r\nKey0=7\r\nKey65=321\r\nKey066=9\r\nKey66=66\r\nKey67=68\r\nKey256=1\r\nKey70="
      "abc\r\n"
      "Key71=0\r\n\r\n"
      "[QV4Controls]\r\nTitle=Tasten\r\n";
  WriteIni(before);
  Start();
  // Key65=321 loads as 65 and Key66=66 is an identity, so neither has a row; Key70=abc cannot be
  // read. That leaves 67 and 71.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{Row(67, 68), Row(71, 0), PromptRow()}));
  // Remapping A rewrites the existing Key65 line where it stands, from 321 to 66. Key066 is not
  // taken for key 66 and keeps its line.
  PressKeys({'A', 'B'});  // A becomes B
  backend->ClickButton(Form1->Button1);
  EXPECT_TRUE(backend->Closed());
  // Identity entries and unreadable ones go; names outside Key1..Key255
  // and every other section stay as they were, byte for byte.
  EXPECT_EQ(ReadBytes(Ini()),
            "; player's notes\r\n"
            "[settings]\r\nwidth=800\r\n\r\n"
            "[Controls]\r\nKey0=7\r\nKey65=66\r\nKey066=9\r\nKey67=68\r\nKey256=1\r\n"
            "Key71=0\r\n\r\n"
            "[QV4Controls]\r\nTitle=Tasten\r\n");
}

// Key1 and Key255 are the two ends of the range that OK manages. Key0 lies outside it, speed is no
// key entry, and the Key1 in another section is left alone.
TEST_F(KeyMapTest, ClearThenOkRemovesEveryKeyEntryOnly) {
  WriteIni("[Controls]\nKey1=2\nKey255=3\nKey0=4\nspeed=9\n[Other]\nKey1=5\n");
  Start();
  backend->ClickButton(Form1->Button3);
  backend->ClickButton(Form1->Button1);
  EXPECT_EQ(ReadBytes(Ini()), "[Controls]\nKey0=4\nspeed=9\n[Other]\nKey1=5\n");
}

// The first press of a capture changes only CaptureKey and the row, not KeyMap, so OK in the
// middle of one stores the old target. B was pressed twice, which maps it back to itself and drops
// its entry.
TEST_F(KeyMapTest, OkDuringACaptureSavesTheValueFromBefore) {
  WriteIni("[Controls]\nKey65=66\nKey66=67\n");
  Start();
  PressKeys({'B', 'B'});  // B no longer remapped
  Press('A');             // A being captured, still 66 in the map
  backend->ClickButton(Form1->Button1);
  EXPECT_TRUE(backend->Closed());
  EXPECT_EQ(ReadBytes(Ini()), "[Controls]\nKey65=66\n");
}

TEST_F(KeyMapTest, AnUnwritableFileKeepsTheWindowOpenAndTheMapUnchanged) {
  WriteIni("[Controls]\r\nKey65=66\r\n");
  std::string why;
  if (!MakeFileReadOnly(Ini(), &why)) GTEST_SKIP() << why;
  Start();
  // A copy taken before OK, to show that a failed save leaves the list as it was.
  const auto rows = Rows();
  // The second round shows that OK can be tried again after a failure and reports it again; the
  // boxes add up, hence attempt + 1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    backend->ClickButton(Form1->Button1);
    EXPECT_FALSE(backend->Closed());
    ASSERT_EQ(backend->errorBoxes.size(), static_cast<size_t>(attempt + 1));
    EXPECT_EQ(backend->errorBoxes.back().first, "QV4 Keys Config");
    EXPECT_EQ(backend->errorBoxes.back().second, "Unable to write to " + Ini() + ".");
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(KeyMap[65], 66);
  }
  MakeWritable(Ini());
  EXPECT_EQ(ReadBytes(Ini()), "[Controls]\r\nKey65=66\r\n");
}

TEST_F(KeyMapTest, RemovalsThatCannotBeWrittenAreReported) {
  // Clear, then OK, on a file that cannot be written: nothing would change
  // in the file, so the window must not close as if it had been saved.
  WriteIni("[Controls]\nKey65=66\n");
  // Where the file cannot be made read-only the failure cannot be provoked, so the test is skipped
  // with the reason.
  std::string why;
  if (!MakeFileReadOnly(Ini(), &why)) GTEST_SKIP() << why;
  Start();
  backend->ClickButton(Form1->Button3);
  backend->ClickButton(Form1->Button1);
  EXPECT_FALSE(backend->Closed());
  ASSERT_EQ(backend->errorBoxes.size(), 1u);
  EXPECT_EQ(backend->errorBoxes[0].second, "Unable to write to " + Ini() + ".");
}

TEST_F(KeyMapTest, CancelAndCloseWriteNothing) {
  WriteIni("[Controls]\nKey65=66\n");
  Start();
  // B is fully remapped to C in memory here, so the unchanged file shows that Cancel does not
  // save.
  PressKeys({'B', 'C'});
  backend->ClickButton(Form1->Button2);
  EXPECT_TRUE(backend->Closed());
  EXPECT_EQ(ReadBytes(Ini()), "[Controls]\nKey65=66\n");
}

}  // namespace
