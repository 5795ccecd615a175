/*
 * Checks the two readers of ini settings, SettingsFile and ReadSettingsNumber, and the writing
 * side of SettingsFile, on real files in a temporary folder. Tables of cases drive the
 * parameterized tests: a case puts its bytes on disk, runs its calls, then compares the value read
 * or the whole file byte for byte. SettingsFile holds edits in memory until Release or its
 * destructor, so a test has to reach one of the two before it looks for the saved bytes. The
 * failure tests make the file or its folder refuse access and expect an EIniFileException while
 * the old bytes stay; they skip themselves where the refusal can't be set up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings_file.h"
#include "settings_number.h"
#include "test_files.h"

namespace {

// Marks "not found" in text reads. No case stores this text, so a value from the file can't be
// mistaken for it, not even the empty one of "K=".
const char kDefault[] = "<default>";

// The folder listing expected after a save. A second file that a save forgot to clear away would
// show up as an extra entry.
const std::vector<std::string> kOnlyIni{"qv4.ini"};

// googletest builds a new fixture for each test, so files never carry over from one to the next.
// There is no qv4.ini until a test calls Put; the tests of a missing file depend on leaving that
// call out.
class SettingsTest : public testing::Test {
 protected:
  std::string Ini() const { return dir_.File("qv4.ini"); }
  // The bytes must reach the disk unchanged: the cases tell \r\n, \n and \r apart and hold byte
  // order marks and UTF-16.
  void Put(const std::string& bytes) { WriteBytes(Ini(), bytes); }
  // Goes to the disk and not through a SettingsFile, so it shows what was saved, not what an
  // object still holds.
  std::string Bytes() const { return ReadBytes(Ini()); }

  TempDir dir_;
};

// ---------------------------------------------------------------- reading

struct ReadCase {
  // Becomes part of the test's name, so googletest wants it unique within its table and made of
  // letters, digits and underscores only.
  const char* name;
  // A std::string because the UTF-16 cases contain zero bytes, where a C string would end.
  std::string file;
  const char* section;
  const char* key;
  std::optional<std::string> value;  // nullopt: the default
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// SettingsTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReadTest : public SettingsTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, YieldsValueOrDefault) {
  const ReadCase& c = GetParam();
  Put(c.file);
  SettingsFile file(Ini());
  EXPECT_EQ(file.ReadText(c.section, c.key, kDefault), c.value.value_or(kDefault));
  // Both readers follow the same rules: the editor's and the allocation-free
  // one of the patch library.
  int32_t expected = file.ReadNumber(c.section, c.key, -7);
  // The table holds no numbers, so this shows only that the two readers agree, also where the
  // value isn't a number. Which numbers are right is checked in ReadNumberOfStoredValues.
  EXPECT_EQ(ReadSettingsNumber(Ini().c_str(), c.section, c.key, -7), expected);
}

// Longer than the 2047 bytes a value is cut to. One case goes over that limit and one meets it
// exactly.
const std::string kLong(3000, 'v');

// Some rules traced: in "[C] K=1 [c] J=2" both headers name the same section, but only the first
// is searched, so J yields the default. "[D" lacks its bracket and opens nothing, so the K=1 below
// it still belongs to [C]. Quotes are dropped only as a matching pair around the whole value: K="
// a b " keeps its inner blanks, while "a' stays as written. A lone \r ends a line like \n does, so
// "[C]\r[D]\rK=1\r" leaves [C] empty.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadTest,
    testing::Values(
        ReadCase{"plain", "[Controls]\nKey1=5\n", "Controls", "Key1", "5"},
        ReadCase{"names_ignore_case", "[controls]\nKEY1=5\n", "CONTROLS", "key1", "5"},
        ReadCase{"blanks_around_names_and_values", "  [ Controls ]  \n \t Key1 \t= \t5 b \t\n",
                 "Controls", "Key1", "5 b"},
        ReadCase{"value_with_equals", "[C]\nK=a=b\n", "C", "K", "a=b"},
        ReadCase{"empty_value_is_present", "[C]\nK=\n", "C", "K", ""},
        ReadCase{"first_key_wins", "[C]\nK=1\nk=2\n", "C", "K", "1"},
        ReadCase{"first_section_wins", "[C]\nK=1\n[c]\nK=2\n", "C", "K", "1"},
        ReadCase{"later_section_of_same_name_unseen", "[C]\nK=1\n[c]\nJ=2\n", "C", "J",
                 std::nullopt},
        ReadCase{"other_lines_ignored", "[C]\nnot a setting\n; K=9\n\nK=1\n", "C", "K", "1"},
        ReadCase{"key_before_any_section_unseen", "K=1\n[C]\nJ=2\n", "C", "K", std::nullopt},
        ReadCase{"key_of_other_section_unseen", "[A]\nK=1\n[C]\nJ=2\n", "C", "K", std::nullopt},
        ReadCase{"section_ends_at_next_header", "[C]\n[D]\nK=1\n", "C", "K", std::nullopt},
        ReadCase{"header_without_bracket_opens_no_section", "[C]\n[D\nK=1\n", "C", "K", "1"},
        ReadCase{"double_quotes_dropped", "[C]\nK=\" a b \"\n", "C", "K", " a b "},
        ReadCase{"single_quotes_dropped", "[C]\nK='42'\n", "C", "K", "42"},
        ReadCase{"unmatched_quotes_kept", "[C]\nK=\"a'\n", "C", "K", "\"a'"},
        ReadCase{"lone_quote_kept", "[C]\nK=\"\n", "C", "K", "\""},
        ReadCase{"inner_quotes_kept", "[C]\nK=a\"b\"\n", "C", "K", "a\"b\""},
        ReadCase{"utf8_bom", "\xEF\xBB\xBF[C]\nK=1\n", "C", "K", "1"},
        ReadCase{"crlf", "[C]\r\nK=1\r\nJ=2\r\n", "C", "K", "1"},
        ReadCase{"crlf_last_line", "[C]\r\nK=1\r\nJ=2\r\n", "C", "J", "2"},
        ReadCase{"no_final_line_break", "[C]\nK=17", "C", "K", "17"},
        ReadCase{"cut_to_2047", "[C]\nK=" + kLong + "\n", "C", "K", kLong.substr(0, 2047)},
        ReadCase{"exactly_2047", "[C]\nK=" + kLong.substr(0, 2047) + "\n", "C", "K",
                 kLong.substr(0, 2047)},
        ReadCase{"lone_cr", "[Controls]\rKey65=66\rKey66=67\r", "Controls", "Key66", "67"},
        ReadCase{"lone_cr_after_header", "[C]\rK=1", "C", "K", "1"},
        ReadCase{"mixed_line_breaks", "[C]\r\nJ=0\rK=1\nL=2", "C", "K", "1"},
        ReadCase{"cr_ends_a_section", "[C]\r[D]\rK=1\r", "C", "K", std::nullopt},
        ReadCase{"utf16", U16(u"[C]\r\nK=12\r\n"), "C", "K", "12"},
        ReadCase{"utf16_names_ignore_case", U16(u"[controls]\r\nKEY1=5\r\n"), "Controls", "Key1",
                 "5"},
        ReadCase{"utf16_value_in_code_page", U16(u"[C]\r\nK=T\u00e4sten\r\n"), "C", "K",
                 "T\xE4sten"},
        ReadCase{"utf16_quotes_dropped", U16(u"[C]\r\nK= '-1' \r\n"), "C", "K", "-1"},
        ReadCase{"utf16_odd_last_byte", U16(u"[C]\r\nK=3\r\n") + "x", "C", "K", "3"},
        ReadCase{"utf16_lone_cr", U16(u"[C]\rK=4"), "C", "K", "4"},
        ReadCase{"utf16_first_section_wins", U16(u"[C]\nK=1\n[c]\nK=2\n"), "C", "K", "1"},
        ReadCase{"missing_section", "[A]\nK=1\n", "C", "K", std::nullopt},
        ReadCase{"missing_key", "[C]\nJ=1\n", "C", "K", std::nullopt},
        ReadCase{"empty_file", "", "C", "K", std::nullopt}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Reading, removing and releasing must all work without a file and must not make one. The block
// ends the object's life before the folder is listed, so a file created by the destructor would be
// noticed too.
TEST_F(SettingsTest, MissingFileReadsAsDefaultsAndCreatesNothing) {
  {
    SettingsFile file(Ini());
    EXPECT_EQ(file.ReadText("C", "K", kDefault), kDefault);
    EXPECT_EQ(file.ReadNumber("C", "K", 65), 65);
    file.RemoveKey("C", "K");
    file.Release();
  }
  EXPECT_EQ(ReadSettingsNumber(Ini().c_str(), "C", "K", 65), 65);
  EXPECT_TRUE(dir_.Entries().empty());
}

// The key map's stored values, through the whole reading path.
TEST_F(SettingsTest, ReadNumberOfStoredValues) {
  // Hexadecimal counts in both spellings: 0x42 is 4*16+2 = 66 and $ff is 15*16+15 = 255, here
  // inside quotes and blanks. Key9 is one above the largest int32_t and must yield the default
  // instead of wrapping to a negative number. Key7 shows that a stored 0 is a value, not a missing
  // one. The fallback -9 is stored nowhere, so it can't be confused with the -1 of Key3.
  Put("[Controls]\r\nKey1=66\r\nKey2=321\r\nKey3=-1\r\nKey4=0x42\r\nKey5=abc\r\nKey6=\r\n"
      "Key7=0\r\nKey8= \"$ff\" \r\nKey9=2147483648\r\n");
  const struct {
    const char* key;
    int32_t value;
  } cases[] = {{"Key1", 66}, {"Key2", 321}, {"Key3", -1},  {"Key4", 66}, {"Key5", -9},
               {"Key6", -9}, {"Key7", 0},   {"Key8", 255}, {"Key9", -9}, {"Key10", -9}};
  SettingsFile file(Ini());
  for (const auto& c : cases) {
    EXPECT_EQ(file.ReadNumber("Controls", c.key, -9), c.value) << c.key;
    EXPECT_EQ(ReadSettingsNumber(Ini().c_str(), "Controls", c.key, -9), c.value) << c.key;
  }
}

// ---------------------------------------------------------------- writing

struct Step {
  // A step is one call on a SettingsFile kept as data, so that a case can list several. The kind
  // decides whether Apply uses value, number or neither.
  enum Kind { Text, Number, Remove } kind;
  const char* section;
  const char* key;
  std::string value;
  int32_t number = 0;
};
// Short spellings for the table below. They don't clash with the enumerators of the same names,
// which are reached through Step.
Step Text(const char* s, const char* k, std::string v) { return {Step::Text, s, k, std::move(v)}; }
Step Number(const char* s, const char* k, int32_t n) { return {Step::Number, s, k, "", n}; }
Step Remove(const char* s, const char* k) { return {Step::Remove, s, k, ""}; }

struct WriteCase {
  const char* name;
  // No file and an empty file are different starts: nullopt skips Put, while "" creates a file of
  // zero bytes.
  std::optional<std::string> before;  // nullopt: no file
  std::vector<Step> steps;
  std::optional<std::string> after;  // nullopt: still no file
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Exceptions pass straight through, so a refused write in a table case fails that test.
void Apply(SettingsFile& file, const Step& step) {
  switch (step.kind) {
    case Step::Text:
      file.WriteText(step.section, step.key, step.value);
      break;
    case Step::Number:
      file.WriteNumber(step.section, step.key, step.number);
      break;
    case Step::Remove:
      file.RemoveKey(step.section, step.key);
      break;
  }
}

class WriteTest : public SettingsTest, public testing::WithParamInterface<WriteCase> {};

// The steps share one SettingsFile and one Release, so later steps must build on the unsaved
// result of earlier ones. With "[C] K=1", removing K and then writing J puts J directly below the
// header.
TEST_P(WriteTest, ChangesOnlyItsLines) {
  const WriteCase& c = GetParam();
  if (c.before) Put(*c.before);
  SettingsFile file(Ini());
  for (const Step& step : c.steps) Apply(file, step);
  file.Release();

  if (!c.after) {
    EXPECT_TRUE(dir_.Entries().empty());
    // Without this return the comparison below would dereference an empty optional.
    return;
  }
  // Comparing the whole file catches a changed comment, blank line or line break that reading the
  // key back would miss.
  EXPECT_EQ(Bytes(), *c.after);
  EXPECT_EQ(dir_.Entries(), kOnlyIni) << "temporary files left behind";
}

// Holds near misses for the edits: Key065 is another key than Key65, since names are compared as
// text, and [QV4Controls] must not match Controls. The blank line after Key256 shows that a new
// key goes behind the last key, not behind the blanks.
const char kRich[] =
    "; the player's notes\r\n"
    "\r\n"
    "[settings]\r\n"
    "width=1280\r\n"
    "height = 960\r\n"
    "\r\n"
    "[Controls]\r\n"
    "; remapped keys\r\n"
    "Key0=7\r\n"
    "Key65=66\r\n"
    "Key065=1\r\n"
    "  Key66 =  67  \r\n"
    "Key256=3\r\n"
    "\r\n"
    "[QV4Controls]\r\n"
    "Title=Tasten\r\n";

// The text in from must occur in kRich: otherwise find returns npos and replace throws
// std::out_of_range. Only the first occurrence is changed.
std::string RichWith(const std::string& from, const std::string& to) {
  std::string s = kRich;
  s.replace(s.find(from), from.size(), to);
  return s;
}

// A write changes the first K only, but a removal takes each K of the first section: "K=1 J=2 k =
// 3" keeps just J, since otherwise the 3 would come to light as the new first match. The K=4 in a
// second [C] may stay, as readers don't look there. New lines copy the file's own line break, so
// "[C]\nK=1" gains \n, while a bare "[C]" has none to copy and gets \r\n. The value "a\r\nJ=9" is
// cut to "a", so a value can't smuggle in a second setting.
INSTANTIATE_TEST_SUITE_P(
    Lines, WriteTest,
    testing::Values(
        WriteCase{"replace_keeps_everything_else",
                  kRich,
                  {Number("Controls", "Key65", 90)},
                  RichWith("Key65=66", "Key65=90")},
        WriteCase{"replace_is_case_blind_and_tidies_its_line",
                  kRich,
                  {Number("CONTROLS", "key66", 1)},
                  RichWith("  Key66 =  67  ", "Key66=1")},
        WriteCase{"new_key_at_end_of_its_section",
                  kRich,
                  {Number("Controls", "Key70", 71)},
                  RichWith("Key256=3\r\n", "Key256=3\r\nKey70=71\r\n")},
        WriteCase{"new_section_at_end_of_file",
                  kRich,
                  {Text("Extra", "a", "b")},
                  std::string(kRich) + "\r\n[Extra]\r\na=b\r\n"},
        WriteCase{"remove_keeps_everything_else",
                  kRich,
                  {Remove("Controls", "Key65")},
                  RichWith("Key65=66\r\n", "")},
        WriteCase{"save_pass",
                  kRich,
                  {Remove("Controls", "Key65"), Number("Controls", "Key66", 68),
                   Number("Controls", "Key67", 0), Remove("Controls", "Key68")},
                  "; the player's notes\r\n\r\n[settings]\r\nwidth=1280\r\nheight = 960\r\n\r\n"
                  "[Controls]\r\n; remapped keys\r\nKey0=7\r\nKey065=1\r\nKey66=68\r\nKey256=3\r\n"
                  "Key67=0\r\n\r\n[QV4Controls]\r\nTitle=Tasten\r\n"},
        WriteCase{"lf_file_stays_lf",
                  "[C]\nK=1\nJ=2\n",
                  {Number("C", "K", 5), Number("C", "L", 6)},
                  "[C]\nK=5\nJ=2\nL=6\n"},
        WriteCase{"new_key_after_last_key_not_after_blanks",
                  "[C]\nK=1\n\n; next\n[D]\nX=1\n",
                  {Number("C", "J", 2)},
                  "[C]\nK=1\nJ=2\n\n; next\n[D]\nX=1\n"},
        WriteCase{
            "new_key_in_empty_section", "[C]\n[D]\n", {Number("C", "J", 2)}, "[C]\nJ=2\n[D]\n"},
        WriteCase{"new_key_after_header_without_line_break",
                  "[C]",
                  {Number("C", "J", 2)},
                  "[C]\r\nJ=2\r\n"},
        WriteCase{"new_key_after_last_line_without_line_break",
                  "[C]\nK=1",
                  {Number("C", "J", 2)},
                  "[C]\nK=1\nJ=2\n"},
        WriteCase{"new_section_after_last_line_without_line_break",
                  "[A]\r\nx=1",
                  {Number("C", "J", 2)},
                  "[A]\r\nx=1\r\n\r\n[C]\r\nJ=2\r\n"},
        WriteCase{"header_without_bracket_opens_no_section",
                  "[C]\r\n[D\r\nK=1\r\n",
                  {Number("C", "K", 2), Number("D", "K", 3)},
                  "[C]\r\n[D\r\nK=2\r\n\r\n[D]\r\nK=3\r\n"},
        WriteCase{"first_of_duplicate_keys_written",
                  "[C]\nK=1\nK=2\n",
                  {Number("C", "K", 3)},
                  "[C]\nK=3\nK=2\n"},
        WriteCase{"first_of_duplicate_sections_written",
                  "[C]\nK=1\n[C]\nJ=2\n",
                  {Number("C", "J", 3)},
                  "[C]\nK=1\nJ=3\n[C]\nJ=2\n"},
        WriteCase{"bom_kept",
                  "\xEF\xBB\xBF[C]\nK=1\n",
                  {Number("C", "K", -5)},
                  "\xEF\xBB\xBF[C]\nK=-5\n"},
        WriteCase{"lone_cr_edit_changes_only_its_key",
                  "[C]\rK=1\rJ=2\r",
                  {Number("C", "K", 5)},
                  "[C]\rK=5\rJ=2\r"},
        WriteCase{"lone_cr_file_gets_cr", "[C]\rK=1", {Number("C", "J", 2)}, "[C]\rK=1\rJ=2\r"},
        WriteCase{"mixed_line_breaks_each_line_keeps_its_own",
                  "[C]\r\nK=1\rJ=2\nL=3\r\n",
                  {Number("C", "J", 7), Remove("C", "L")},
                  "[C]\r\nK=1\rJ=7\n"},
        WriteCase{"utf16_written_back_as_utf16",
                  U16(u"; T\u00e4sten\r\n[C]\r\nK=1\r\n"),
                  {Number("C", "K", 2), Text("D", "N", "\xE4"), Remove("C", "X")},
                  U16(u"; T\u00e4sten\r\n[C]\r\nK=2\r\n\r\n[D]\r\nN=\u00e4\r\n")},
        WriteCase{"utf16_keeps_what_the_code_page_lacks",
                  U16(u"; \u4e2d\U0001F600\xD800\r\n[C]\r\nK=1\r\n[\u4e2d]\r\nx=\u4e2d\r\n"),
                  {Remove("C", "K"), Number("C", "J", 9)},
                  U16(u"; \u4e2d\U0001F600\xD800\r\n[C]\r\nJ=9\r\n[\u4e2d]\r\nx=\u4e2d\r\n")},
        WriteCase{"utf16_odd_last_byte_kept",
                  U16(u"[C]\r\nK=1\r\n") + "x",
                  {Number("C", "K", 2)},
                  U16(u"[C]\r\nK=2\r\n") + "x"},
        WriteCase{"utf16_empty_file_filled",
                  U16(u""),
                  {Number("Controls", "Key65", 66)},
                  U16(u"[Controls]\r\nKey65=66\r\n")},
        WriteCase{"line_break_in_value_goes_no_further",
                  "[C]\n",
                  {Text("C", "K", "a\r\nJ=9")},
                  "[C]\nK=a\n"},
        WriteCase{"file_created",
                  std::nullopt,
                  {Number("Controls", "Key65", 66)},
                  "[Controls]\r\nKey65=66\r\n"},
        WriteCase{"empty_file_filled",
                  "",
                  {Number("Controls", "Key65", 66)},
                  "[Controls]\r\nKey65=66\r\n"},
        WriteCase{"remove_all_lines_of_key_in_first_section",
                  "[C]\nK=1\nJ=2\nk = 3\n[C]\nK=4\n",
                  {Remove("C", "K")},
                  "[C]\nJ=2\n[C]\nK=4\n"},
        WriteCase{"remove_last_line_without_line_break",
                  "[C]\nJ=2\nK=1",
                  {Remove("C", "K")},
                  "[C]\nJ=2\n"},
        WriteCase{"remove_missing_key_changes_nothing",
                  "[C]\nJ=2",
                  {Remove("C", "K"), Remove("D", "K")},
                  "[C]\nJ=2"},
        WriteCase{"remove_from_missing_file_creates_nothing",
                  std::nullopt,
                  {Remove("C", "K")},
                  std::nullopt}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// Reads first through the object holding the unsaved edits, then through a new one that has only
// the disk. Key65 is set to 0 and then removed, so it must read as the fallback 65, not 0.
TEST_F(SettingsTest, WritesReadBackAtOnceAndAfterRelease) {
  Put("[Controls]\nKey65=66\n");
  SettingsFile file(Ini());
  file.WriteNumber("Controls", "Key65", 0);
  file.WriteText("QV4Controls", "Title", "Keys");
  file.RemoveKey("Controls", "Key65");
  file.WriteNumber("Controls", "Key66", -1);
  EXPECT_EQ(file.ReadNumber("Controls", "Key65", 65), 65);
  EXPECT_EQ(file.ReadNumber("Controls", "Key66", 66), -1);
  EXPECT_EQ(file.ReadText("qv4controls", "title", kDefault), "Keys");
  file.Release();

  SettingsFile again(Ini());
  EXPECT_EQ(again.ReadNumber("Controls", "Key65", 65), 65);
  EXPECT_EQ(again.ReadNumber("Controls", "Key66", 66), -1);
  EXPECT_EQ(again.ReadText("QV4Controls", "Title", kDefault), "Keys");
  // This reader gets a path and not the object, so it can see only what Release saved.
  EXPECT_EQ(ReadSettingsNumber(Ini().c_str(), "Controls", "Key66", 66), -1);
}

// The first write proves the file writable but changes nothing on disk;
// every change reaches it at once, at release or when the object goes.
TEST_F(SettingsTest, NothingReachesTheDiskBeforeRelease) {
  Put("[C]\nK=1\n");
  {
    // Release is left out on purpose: the destructor at the end of this block has to do the
    // saving. K is set to 2 and removed again, so J=3 is the only key that arrives.
    SettingsFile file(Ini());
    file.WriteNumber("C", "K", 2);
    EXPECT_EQ(Bytes(), "[C]\nK=1\n");
    file.WriteNumber("C", "J", 3);
    file.RemoveKey("C", "K");
    EXPECT_EQ(Bytes(), "[C]\nK=1\n");
  }
  EXPECT_EQ(Bytes(), "[C]\nJ=3\n");
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

// ---------------------------------------------------------------- failures

void ExpectWriteError(const std::function<void()>& write, const std::string& path) {
  // ADD_FAILURE is reached only if write returns normally. An exception of another type isn't
  // caught here and fails the test through googletest.
  try {
    write();
    ADD_FAILURE() << "no EIniFileException";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + path);
    // Both accessors must give the same text, with the path just as the constructor received it.
    EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
  }
}

TEST_F(SettingsTest, ReadOnlyFileRefusesWritesAndStaysAsItWas) {
  const std::string before = "; keep\r\n[Controls]\r\nKey65=66\r\n";
  Put(before);
  std::string why;
  // GTEST_SKIP returns from the function it stands in, so it belongs in the test body; inside a
  // helper it would leave only the helper and the test would run on.
  if (!MakeFileReadOnly(Ini(), &why)) GTEST_SKIP() << why;

  SettingsFile file(Ini());
  // Doesn't throw on the read-only file: the removal is only held in memory, and stays pending
  // until Release fails on it.
  file.RemoveKey("Controls", "Key65");  // a save pass begins with removals
  ExpectWriteError([&] { file.WriteNumber("Controls", "Key66", 1); }, Ini());
  // Asked again, it fails again: nothing was taken for written.
  ExpectWriteError([&] { file.WriteText("Controls", "Key66", "1"); }, Ini());
  // The refused writes must not linger in memory either: the fallback 66 comes back, not the 1.
  EXPECT_EQ(file.ReadNumber("Controls", "Key66", 66), 66);
  EXPECT_THROW(file.Release(), EIniFileException);  // the removal could not be saved either
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

TEST_F(SettingsTest, ReadOnlyFileWithNothingToRemoveReleasesQuietly) {
  Put("[Controls]\r\n");
  std::string why;
  if (!MakeFileReadOnly(Ini(), &why)) GTEST_SKIP() << why;
  SettingsFile file(Ini());
  // Key65 isn't in the file, so nothing is pending and Release has no need to write.
  file.RemoveKey("Controls", "Key65");
  EXPECT_NO_THROW(file.Release());
}

// A save that fails at release leaves the file as it was: none of the
// writes before the failure stay.
TEST_F(SettingsTest, FailedReleaseLeavesTheOldFileWhole) {
  Put("[C]\nK=1\n");
  SettingsFile file(Ini());
  file.WriteNumber("C", "K", 2);
  std::string why;
  if (!MakeFileReadOnly(Ini(), &why)) GTEST_SKIP() << why;
  // Accepted although the file is read-only by now, because the write of K already found it
  // writable. The refusal shows only at Release, and must then hold back K=2 as well as J=3.
  file.WriteNumber("C", "J", 3);
  ExpectWriteError([&] { file.Release(); }, Ini());
  EXPECT_EQ(Bytes(), "[C]\nK=1\n");
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

// With no room for a second file beside it, the save has to go into the existing file. The new
// content is longer than the old, and L, added behind J, moves up below K once J is removed.
TEST_F(SettingsTest, FolderThatRefusesNewFilesStillLetsTheFileBeWritten) {
  Put("; keep\n[C]\nK=1\nJ=2\n");
  std::string why;
  if (!MakeFolderReadOnly(dir_.Path(), &why)) GTEST_SKIP() << why;
  SettingsFile file(Ini());
  file.WriteNumber("C", "K", 12345);
  file.WriteNumber("C", "L", 3);
  file.RemoveKey("C", "J");
  file.Release();
  EXPECT_EQ(Bytes(), "; keep\n[C]\nK=12345\nL=3\n");
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

TEST_F(SettingsTest, FolderThatRefusesNewFilesCannotTakeANewFile) {
  std::string why;
  if (!MakeFolderReadOnly(dir_.Path(), &why)) GTEST_SKIP() << why;
  SettingsFile file(Ini());
  // With no file to open, the very first write must find out that none can be created, and not
  // leave it to Release.
  ExpectWriteError([&] { file.WriteNumber("C", "K", 1); }, Ini());
  EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(SettingsTest, MissingFolderThrowsAndMakesNothing) {
  // The folder "missing" is never created. Reads treat this like a missing file, while a write
  // must fail without making the folder.
  const std::string path = dir_.File("missing") + "/qv4.ini";
  SettingsFile file(path);
  EXPECT_EQ(file.ReadNumber("C", "K", 4), 4);
  ExpectWriteError([&] { file.WriteNumber("C", "K", 1); }, path);
  EXPECT_TRUE(dir_.Entries().empty());
}

// A file in big-endian UTF-16 is not read, so it is not written either:
// what we added would be in another encoding than the rest.
TEST_F(SettingsTest, BigEndianUtf16IsNeitherReadNorWritten) {
  // A length is passed because the text holds zero bytes: the constructor from a plain C string
  // would stop at the first one, right after the byte order mark. The digit 1 is written \x31
  // since \0 followed by 1 would be read as a single octal escape.
  const std::string before("\xFE\xFF\0[\0C\0]\0\n\0K\0=\0\x31\0\n", 16);
  Put(before);
  SettingsFile file(Ini());
  EXPECT_EQ(file.ReadNumber("C", "K", 5), 5);
  ExpectWriteError([&] { file.WriteNumber("C", "J", 2); }, Ini());
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

// A file we cannot read must not be replaced by what little we know of it.
TEST_F(SettingsTest, UnreadableFileIsNeverReplaced) {
  const std::string before = "[C]\nK=1\n[D]\nX=9\n";
  Put(before);
  {
    // Declared before file and so destroyed after it: the file is still unreadable when the
    // destructor of file runs.
    UnreadableFile lock(Ini());
    std::string why;
    if (!lock.Active(&why)) GTEST_SKIP() << why;
    SettingsFile file(Ini());
    // To a reader an unreadable file looks like one without the key, so only writes and Release
    // can report the trouble.
    EXPECT_EQ(file.ReadNumber("C", "K", 5), 5);
    // Whether X exists can't be told here, so the removal must stay pending. With a missing file
    // the same call leaves Release nothing to do.
    file.RemoveKey("D", "X");
    ExpectWriteError([&] { file.WriteNumber("C", "J", 2); }, Ini());
    // The removal could not be made either: a save of nothing but removals
    // (Clear, then OK) must not pass for done.
    ExpectWriteError([&] { file.Release(); }, Ini());
  }
  // Read after the block, when the lock is gone. Section [D], which the object never got to see,
  // must still be there.
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

}  // namespace
