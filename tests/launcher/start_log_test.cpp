// The start log's records and its bound: what stays after appends, trims,
// a kill at every step of the save, and a log that cannot be read.
#include "start_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "kit_files.h"
#include "start_record.h"
#include "test_files.h"

namespace {

namespace seam = file_io::seam;

// A record as a start writes one, its size grown by `arguments`.
std::string RecordNumber(int n, size_t arguments = 40) {
  start_log::Record record("2026-12-17 21:40:05 QV4 kit 1.1.0.0, start " + std::to_string(n));
  record.Add("started", "by its own name");
  record.Add("arguments", std::string(arguments, 'a'));
  record.Add("game", "C:\\Program Files\\QV4 Spiel\\qv4.exe (the build)");
  record.Add("outcome", "ran 12.3 s, exit code 0");
  return record.Text();
}

// The log's records, each as written; what precedes the first head apart.
std::vector<std::string> RecordsOf(const std::string& log, std::string* before = nullptr) {
  std::vector<std::string> records;
  size_t at = 0;
  for (;;) {
    const size_t head = log.find("== ", at);
    const size_t start = head == 0 || head == std::string::npos ? head : log.rfind('\n', head);
    if (head == std::string::npos) break;
    if (head != 0 && start + 1 != head) {  // "== " inside a line
      at = head + 1;
      continue;
    }
    if (records.empty() && before) *before = log.substr(0, head);
    size_t next = log.find("\n== ", head);
    next = next == std::string::npos ? log.size() : next + 1;
    records.push_back(log.substr(head, next - head));
    at = next;
    if (next == log.size()) break;
  }
  return records;
}

TEST(StartLog, ARecordIsKeyedLinesAndAnEmptyLineItsValuesNeverBreakALine) {
  start_log::Record record("21:40 start");
  record.Add("arguments", "-w \"two words\"\r\n== forged head\nx");
  record.Add("game", std::wstring(L"C:\\Spiele\\Qu\u00e4ke\\qv4.exe"));
  EXPECT_EQ(record.Text(),
            "== 21:40 start\r\n"
            "arguments: -w \"two words\"  == forged head x\r\n"
            "game: C:\\Spiele\\Qu\xc3\xa4ke\\qv4.exe\r\n"
            "\r\n");
  // A value is cut short, never inside a character.
  start_log::Record long_one("head");
  long_one.Add("a", std::string(start_log::kLongestValue - 1, 'x') + "\xc3\xa4 tail");
  EXPECT_EQ(long_one.Text(),
            "== head\r\na: " + std::string(start_log::kLongestValue - 1, 'x') + "\r\n\r\n");
}

TEST(StartLog, OverItsBoundTheOldestRecordsGoWholeAndTheNewestIsLast) {
  struct Case {
    const char* what;
    std::string old;
    size_t bound;
    size_t kept;  // old records kept
  };
  const std::string one = RecordNumber(1), two = RecordNumber(2), three = RecordNumber(3);
  const std::string next = RecordNumber(4);
  const std::vector<Case> cases = {
      {"empty log", "", start_log::kBound, 0},
      {"all fit", one + two + three, start_log::kBound, 3},
      {"exactly fits", one + two + three, one.size() * 3 + next.size(), 3},
      {"one byte over", one + two + three, one.size() * 3 + next.size() - 1, 2},
      {"room for one old", one + two + three, one.size() + next.size(), 1},
      {"room for none", one + two + three, next.size(), 0},
      {"new record over the bound alone", one + two, next.size() / 2, 0},
  };
  for (const Case& c : cases) {
    const std::string log = start_log::Appended(c.old, next, c.bound);
    const std::vector<std::string> records = RecordsOf(log);
    ASSERT_EQ(records.size(), c.kept + 1) << c.what;
    EXPECT_EQ(records.back(), next) << c.what;
    const std::vector<std::string> old = RecordsOf(c.old);
    std::string whole;
    for (size_t i = 0; i < c.kept; ++i) whole += old[old.size() - c.kept + i];
    // Nothing but whole records: no piece of a dropped one stays in front.
    EXPECT_EQ(log, whole + next) << c.what;
    if (c.kept || c.bound >= next.size()) {
      EXPECT_LE(log.size(), c.bound) << c.what;
    }
  }
}

TEST(StartLog, ManyStartsStayWithinTheBoundWithEveryRecordWhole) {
  std::string log;
  for (int n = 0; n < 3000; ++n) {
    log = start_log::Appended(log, RecordNumber(n, 20 + n % 300));
    ASSERT_LE(log.size(), start_log::kBound);
  }
  std::string before;
  const std::vector<std::string> records = RecordsOf(log, &before);
  ASSERT_GT(records.size(), 100u);
  EXPECT_EQ(before, "") << "a piece of a dropped record";
  for (size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(records[i], RecordNumber(3000 - static_cast<int>(records.size() - i),
                                       20 + (3000 - (records.size() - i)) % 300));
}

TEST(StartLog, TextNotOfTheLauncherGoesFirstAndAnOpenLastLineIsEnded) {
  const std::string notes = "my notes\r\nabout == this\r\n";
  const std::string one = RecordNumber(1), next = RecordNumber(2);
  std::string before;
  // Within the bound it stays.
  std::string log = start_log::Appended(notes + one, next);
  EXPECT_EQ(log, notes + one + next);
  // Over it, it goes first.
  log = start_log::Appended(notes + one, next, one.size() + next.size());
  EXPECT_EQ(log, one + next);
  // A log cut in a line (by hand) gets its line ended before the record.
  log = start_log::Appended("== cut record\r\nkey: va", next);
  EXPECT_EQ(log, "== cut record\r\nkey: va\r\n" + next);
}

TEST(StartLog, AStartsRecordSaysHowItEndedWithTheDetailTheBoxLeavesOut) {
  StartFacts facts;
  facts.time = "2026-12-17 21:40:05";
  facts.kit_version = "QV4 kit 1.1.0.0";
  facts.windows = "10.0.19045";
  facts.wine = "8.0";
  facts.launcher = L"C:\\Spiele\\QV4\\QV4Launcher.exe";
  facts.arguments = L"-w \"two words\"";
  facts.game = L"C:\\Spiele\\QV4\\qv4.exe";
  facts.game_check = "the build";
  window_settings::Settings settings;
  settings.width = {true, 1280};
  settings.height = {true, 960};
  // Each switch its own value (or none), so that none can print another's.
  settings.fullscreen = {true, 1};
  settings.centre = {true, 0};
  settings.lockmouse = {true, 2};
  settings.dpiaware = {true, 0};
  facts.settings = settings;
  facts.screen = Screen{{1280, 720}, {1280, 693}, true};
  facts.sites = {960, 1280, 1280, 960, 0x10001000, 0x10002000};
  struct Case {
    const char* what;
    bool ran, cancelled;
    std::optional<Outcome> refused;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"ran",
       true,
       false,
       std::nullopt,
       {"== 2026-12-17 21:40:05 QV4 kit 1.1.0.0\r\n", "system: Windows 10.0.19045, Wine 8.0\r\n",
        "started: by its own name\r\n", "arguments: -w \"two words\"\r\n",
        "game: C:\\Spiele\\QV4\\qv4.exe\r\n", "game check: the build\r\n", "size: 1280 x 960\r\n",
        "mode: fullscreen 1, centre 0, lockmouse 2, asksize unset, dpiaware 0\r\n",
        "screen: 1280 x 720, scaled: the game left unaware\r\n",
        "sites: 0x3C0 0x500 0x500 0x3C0 0x10001000 0x10002000\r\n",
        "outcome: the game ran 12.3 s, exit code 3221225477 (0xC0000005)\r\n\r\n"}},
      {"cancelled",
       false,
       true,
       std::nullopt,
       {"outcome: the size window was closed without Start\r\n\r\n"}},
      {"refused",
       false,
       false,
       Outcome(Refusal::PatchNotTaken, L"the patch did not take", L"site 6 (0x45733E) holds 0x1"),
       {"outcome: refused, exit code 108\r\n", "message: the patch did not take\r\n",
        "detail: site 6 (0x45733E) holds 0x1\r\n\r\n"}},
  };
  for (const Case& c : cases) {
    facts.ran = c.ran;
    facts.exit_code = 0xC0000005;
    facts.milliseconds = 12345;
    const std::string record = StartRecord(facts, c.refused, c.cancelled);
    for (const std::string& part : c.says)
      EXPECT_NE(record.find(part), std::string::npos) << c.what << ": " << part << " in " << record;
    EXPECT_EQ(record.find("\r\n\r\n"), record.size() - 4) << c.what;
  }
  // The sizes in the monitor's own pixels; none where no size window was shown.
  facts.screen = Screen{{1920, 1080}, {1920, 1040}};
  EXPECT_NE(
      StartRecord(facts, std::nullopt, false).find("screen: 1920 x 1080, the monitor's pixels\r\n"),
      std::string::npos);
  facts.screen.reset();
  EXPECT_EQ(StartRecord(facts, std::nullopt, false).find("screen:"), std::string::npos);
  // A game refused by its check has that check as its detail: said once.
  facts.game_check = "another build (window procedure 0x401000, not 0x454340)";
  const std::string record =
      StartRecord(facts,
                  Outcome(Refusal::NotTheBuild, L"not the build",
                          L"another build (window procedure 0x401000, not 0x454340)"),
                  false);
  EXPECT_NE(record.find("game check: another build (window procedure 0x401000"), std::string::npos)
      << record;
  EXPECT_EQ(record.find("detail:"), std::string::npos) << record;
}

// A log of whole records, `bytes` long at most.
std::string LogOf(size_t bytes) {
  std::string log;
  for (int n = 0; log.size() + RecordNumber(n).size() <= bytes; ++n) log += RecordNumber(n);
  return log;
}

// `text` without the zeros and line ends a kill can leave after it.
std::string_view Trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(std::string_view("\0\r\n", 3));
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// Whether `text` is what a kill can leave of `record`: a start of it, then
// nothing, or (on Windows) zeros where room was made for the rest.
bool IsTornCopy(std::string_view text, std::string_view record) {
  const std::string_view written = Trimmed(text);
  return text.size() <= record.size() && record.substr(0, written.size()) == written;
}

// The saves of the log that a kill or a full disk meets: replaced whole, or
// (the folder taking no new file) written in place, within the bound, at it
// and past twice it. Writes go out in 64-byte calls, so that a kill can
// fall inside any record. A small bound keeps the steps few where the
// whole log is written.
struct SaveCase {
  const char* what;
  bool in_place;
  size_t bound;
  std::string old;
  size_t passed;  // a size the old log and the new record pass together
};
const size_t kSmallBound = 4096;
std::vector<SaveCase> SaveCases() {
  const std::string ten = LogOf(10 * RecordNumber(0).size());
  return {
      {"within the bound", false, kSmallBound, ten, 0},
      {"within the bound, in place", true, kSmallBound, ten, 0},
      {"at the bound", false, kSmallBound, LogOf(kSmallBound), kSmallBound},
      {"at the bound, in place", true, start_log::kBound, LogOf(start_log::kBound),
       start_log::kBound},
      {"past twice the bound, in place", true, kSmallBound,
       LogOf(start_log::InPlaceBound(kSmallBound)), start_log::InPlaceBound(kSmallBound)},
  };
}

// Runs one append of `record` as `c` has it; the steps it took.
int AppendAs(const SaveCase& c, const std::string& path, const std::string& record,
             int fault_step = -1, seam::Fault fault = seam::Fault::None) {
  WriteBytes(path, c.old);
  seam::Reset();
  seam::RefuseNewFiles(c.in_place);
  seam::SetWriteChunk(64);
  if (fault_step >= 0) seam::Arm(fault_step, fault);
  start_log::Append(path, record, c.bound);
  const int steps = seam::StepsTaken();
  seam::Reset();
  return steps;
}

// What a kill left beside the log goes, so that every save takes the
// counted steps (the sweep of it has tests of its own).
void RemoveAllBut(const TempDir& dir, const std::string& name) {
  for (const std::string& entry : dir.Entries())
    if (entry != name) std::filesystem::remove(dir.File(entry));
}

TEST(StartLog, AKillAtAnyStepOfTheSaveLeavesEveryEarlierRecordWhole) {
  TempDir dir;
  const std::string name = kit_files::kStartLog, path = dir.File(name);
  const std::string next = RecordNumber(99), later = RecordNumber(100);
  for (const SaveCase& c : SaveCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.old.size() + next.size(), c.passed);
    // The save's steps, counted on a save of this kind that is not killed,
    // and what it leaves: the earlier records it keeps, the new one last.
    const int steps = AppendAs(c, path, next);
    const std::string done = ReadBytes(path);
    EXPECT_TRUE(done ==
                (c.in_place && c.old.size() + next.size() <= start_log::InPlaceBound(c.bound)
                     ? c.old + next
                     : start_log::Appended(c.old, next, c.bound)))
        << "the log after a start that was not killed";
    const std::string kept = done.substr(0, done.size() - next.size());
    const std::vector<std::string> earlier = RecordsOf(c.old);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
      ASSERT_EQ(AppendAs(c, path, next, step, seam::Fault::Crash), step + 1) << "no kill";
      const std::string after = ReadBytes(path);
      if (!c.in_place) {
        EXPECT_TRUE(after == c.old || after == done);
      } else {
        // Every earlier record the save keeps is there byte for byte, at
        // the file's end, behind it at most a part of the new one. Before
        // them, while the newest are copied over the oldest, there may be
        // more.
        const size_t at = after.rfind(kept);
        EXPECT_TRUE(at != std::string::npos && IsTornCopy(after.substr(at + kept.size()), next))
            << "an earlier record torn";
      }
      RemoveAllBut(dir, name);
      // The next start leaves whole records within the bounds, its own
      // last; of the killed start's record at most a part.
      seam::RefuseNewFiles(c.in_place);
      const bool appended = start_log::Append(path, later, c.bound);
      seam::Reset();
      ASSERT_TRUE(appended);
      const std::string healed = ReadBytes(path);
      EXPECT_LE(healed.size(), c.in_place ? start_log::InPlaceBound(c.bound) : c.bound);
      std::string before;
      const std::vector<std::string> records = RecordsOf(healed, &before);
      EXPECT_EQ(before, "");
      ASSERT_FALSE(records.empty());
      EXPECT_EQ(records.back(), later);
      int torn = 0;
      for (size_t i = 0; i + 1 < records.size(); ++i) {
        const std::string_view record = Trimmed(records[i]);
        if (record == Trimmed(next) ||
            std::any_of(earlier.begin(), earlier.end(),
                        [&](const std::string& e) { return Trimmed(e) == record; }))
          continue;
        ++torn;
        EXPECT_TRUE(IsTornCopy(record, next)) << records[i];
      }
      EXPECT_LE(torn, 1);
    }
  }
}

TEST(StartLog, ALogThatCannotBeReadOrWrittenIsLeftAsItIs) {
  TempDir dir;
  const std::string path = dir.File(kit_files::kStartLog);
  const std::string old = RecordNumber(1);
  WriteBytes(path, old);
  seam::Reset();
  seam::RefuseReads(true);
  EXPECT_FALSE(start_log::Append(path, RecordNumber(2)));
  seam::RefuseReads(false);
  EXPECT_EQ(ReadBytes(path), old);
  // A full disk: each step of the save fails in turn. The log is as it was,
  // or it has the new record, the earlier ones cut back or not.
  const std::string next = RecordNumber(99);
  for (const SaveCase& c : SaveCases()) {
    SCOPED_TRACE(c.what);
    const int steps = AppendAs(c, path, next);
    const std::string done = ReadBytes(path);
    for (int step = 0; step < steps; ++step) {
      EXPECT_GT(AppendAs(c, path, next, step, seam::Fault::Fail), step) << "no fault";
      const std::string after = ReadBytes(path);
      EXPECT_TRUE(after == c.old || after == done || (c.in_place && after == c.old + next))
          << "failed at step " << step;
      RemoveAllBut(dir, kit_files::kStartLog);
    }
  }
}

}  // namespace
