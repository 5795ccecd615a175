// A save as a player meets it: a qv4.ini with 40 remapped keys and its
// neighbours, saved key by key as the editor's OK does, killed or refused at
// every step of the write, its steps in the order a power cut needs, saved
// twice at once, or next to a file that cannot be read.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "file_io.h"
#include "settings_file.h"
#include "settings_number.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace seam = file_io::seam;
using Map = std::array<int, 256>;

const std::vector<std::string> kOnlyIni{"qv4.ini"};

// `count` keys remapped, the choice of keys and targets set by `seed`.
Map Remapped(int count, int seed) {
  Map m;
  for (int k = 0; k < 256; ++k) m[k] = k;
  for (int i = 0, k = seed % 255 + 1; i < count; ++i, k = (k + 37) % 255 + 1) {
    m[k] = (k * 7 + seed + 1) & 0xFF;
    if (m[k] == k) m[k] = (k + 1) & 0xFF;
  }
  return m;
}

std::string FileWith(const Map& m) {
  std::string s = "; QV4\r\n[settings]\r\nwidth=1280\r\nheight=960\r\n\r\n[Controls]\r\nKey0=5\r\n";
  for (int k = 1; k <= 255; ++k)
    if (m[k] != k) s += "Key" + std::to_string(k) + "=" + std::to_string(m[k]) + "\r\n";
  return s + "Key256=1\r\n\r\n[QV4Controls]\r\nTitle=Tasten\r\nPressKey=<Taste>\r\n";
}

// What OK does.
void SaveMap(const std::string& path, const Map& m) {
  SettingsFile file(path);
  for (int k = 1; k <= 255; ++k) {
    std::string key = "Key" + std::to_string(k);
    if (m[k] == k) file.RemoveKey("Controls", key);
    else file.WriteNumber("Controls", key, m[k]);
  }
  file.Release();
}

bool TrySaveMap(const std::string& path, const Map& m) {
  try {
    SaveMap(path, m);
    return true;
  } catch (const EIniFileException&) {
    return false;
  }
}

Map LoadMap(const std::string& path) {
  Map m;
  m[0] = 0;
  SettingsFile file(path);
  for (int k = 1; k <= 255; ++k)
    m[k] = file.ReadNumber("Controls", "Key" + std::to_string(k), k) & 0xFF;
  return m;
}

class SaveTest : public testing::Test {
 protected:
  void SetUp() override { seam::Reset(); }
  void TearDown() override { seam::Reset(); }
  std::string Ini() const { return dir_.File("qv4.ini"); }
  std::string Bytes() const { return ReadBytes(Ini()); }

  TempDir dir_;
};

// ------------------------------------------------- a save stopped at each step

struct CrashCase {
  const char* name;
  bool in_place;  // the folder takes no new file
  int old_keys, new_keys;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashTest : public SaveTest, public testing::WithParamInterface<CrashCase> {
 protected:
  // The conditions of every run: small write calls, so that a kill can fall
  // between them too.
  void Prepare() {
    seam::Reset();
    seam::SetWriteChunk(97);
    seam::RefuseNewFiles(GetParam().in_place);
  }
};

TEST_P(CrashTest, KilledAtEveryStepTheFileIsOldOrNewAndTheNextSaveCleansUp) {
  const CrashCase& c = GetParam();
  const Map before = Remapped(c.old_keys, 3), after = Remapped(c.new_keys, 5);
  const std::string old = FileWith(before);

  WriteBytes(Ini(), old);
  Prepare();
  SaveMap(Ini(), after);
  const int steps = seam::StepsTaken();
  const std::string want = Bytes();
  ASSERT_NE(want, old);
  ASSERT_GE(steps, 4);
  size_t same = 0;
  while (same < old.size() && same < want.size() && old[same] == want[same]) ++same;

  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
    WriteBytes(Ini(), old);
    Prepare();
    seam::Arm(step, seam::Fault::Crash);
    TrySaveMap(Ini(), after);
    EXPECT_TRUE(seam::Crashed());

    Prepare();  // the machine comes back
    const std::string got = Bytes();
    bool whole = got == old || got == want;
    if (c.in_place) {
      // Rewritten in place, only the bytes from the first change on can be
      // caught half-way (what the player's readme warns of).
      EXPECT_EQ(got.substr(0, same), old.substr(0, same));
    } else {
      EXPECT_TRUE(whole) << got;
      Map seen = LoadMap(Ini());
      EXPECT_TRUE(seen == before || seen == after);
    }

    // The next save puts the whole map in, and leaves nothing behind.
    SaveMap(Ini(), after);
    if (whole) {
      EXPECT_EQ(Bytes(), want);
    }
    EXPECT_EQ(LoadMap(Ini()), after);
    EXPECT_EQ(dir_.Entries(), kOnlyIni) << "debris of the killed save";
  }
}

TEST_P(CrashTest, RefusedAtEveryStepTheFileStaysOldAndTheErrorIsReported) {
  const CrashCase& c = GetParam();
  const std::string old = FileWith(Remapped(c.old_keys, 3));
  const Map after = Remapped(c.new_keys, 5);

  WriteBytes(Ini(), old);
  Prepare();
  seam::Record();
  SaveMap(Ini(), after);
  const std::string want = Bytes();
  const std::vector<seam::Op> ops = seam::Recorded();
  const int steps = seam::StepsTaken();
  ASSERT_EQ(ops.size(), static_cast<size_t>(steps));

  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("disk full at step " + std::to_string(step) + " of " + std::to_string(steps) +
                 " (" + seam::Name(ops[step]) + ")");
    WriteBytes(Ini(), old);
    Prepare();
    seam::Arm(step, seam::Fault::Fail);
    if (ops[step] == seam::Op::FlushFolder) {
      // The folder flush comes after the rename, which is not undone: the
      // file is the new one, and the save says so.
      EXPECT_TRUE(TrySaveMap(Ini(), after));
      EXPECT_EQ(Bytes(), want);
    } else {
      EXPECT_FALSE(TrySaveMap(Ini(), after));
      EXPECT_EQ(Bytes(), old);
    }
    EXPECT_EQ(dir_.Entries(), kOnlyIni);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CrashTest,
                         testing::Values(CrashCase{"atomic_growing", false, 40, 60},
                                         CrashCase{"atomic_shrinking", false, 40, 20},
                                         CrashCase{"in_place_growing", true, 40, 60},
                                         CrashCase{"in_place_shrinking", true, 40, 20}),
                         [](const testing::TestParamInfo<CrashCase>& info) {
                           return info.param.name;
                         });

// ------------------------------------------------- the order a power cut needs
//
// A kill leaves what the program wrote in the system's cache, where the
// next start finds it: the crash tests above cannot tell a save that
// flushes from one that does not. A power cut keeps only what reached the
// disk, and the disk may take the steps in any order: a rename can land
// before the bytes of the file it names (an empty qv4.ini after the reboot),
// and a rename not flushed with its folder can be lost after the save said
// it was done. So each save path's steps are recorded through the seam and
// held against the rules such a cut sets.

using seam::Op;
using Ops = std::vector<Op>;

std::string Show(const Ops& ops) {
  std::string s;
  for (size_t i = 0; i < ops.size(); ++i)
    s += (i ? " " : "") + std::to_string(i) + ":" + seam::Name(ops[i]);
  return s;
}

bool IsRename(Op op) { return op == Op::Rename || op == Op::RenameWriteThrough; }
bool ChangesTheFile(Op op) { return op == Op::WriteFile || op == Op::SizeFile; }

// The index of the last step in [from, to) that `is`, or -1.
template <class Is>
int Last(const Ops& ops, Is is, int from = 0, int to = -1) {
  if (to < 0) to = static_cast<int>(ops.size());
  for (int i = to - 1; i >= from; --i)
    if (is(ops[i])) return i;
  return -1;
}
int Last(const Ops& ops, Op op, int from = 0, int to = -1) {
  auto is = [op](Op o) { return o == op; };
  return Last(ops, is, from, to);
}
template <class Is>
int Count(const Ops& ops, Is is) {
  int n = 0;
  for (Op o : ops) n += is(o) ? 1 : 0;
  return n;
}

// ------------------------------------------------- the rules

enum class Path { Atomic, InPlace };

// What a power cut needs of a save's order: empty when the order of a save
// that reported success keeps the rule, else what breaks it. Everything
// recorded came before the save reported success.
struct Rule {
  const char* name;
  Path path;
  std::string (*broken)(const Ops& ops);
};

const Rule kRules[] = {
    // The rename must find the bytes on the disk: a cut between them would
    // leave the file's new name on an empty or half-written file.
    {"every write of the temporary file is flushed before the rename", Path::Atomic,
     [](const Ops& ops) -> std::string {
       if (Count(ops, IsRename) != 1) return "not one rename";
       const int rename = Last(ops, IsRename);
       const int write = Last(ops, Op::WriteTemp);
       if (write < 0) return "nothing written to the temporary file";
       if (Last(ops, Op::WriteTemp, rename) >= 0)
         return "a write into the temporary file after the rename";
       if (Last(ops, Op::FlushTemp, write, rename) < 0)
         return "no flush of the temporary file between its last write and the rename";
       return "";
     }},
    // Until the rename is on the disk, a cut brings the old file back: the
    // save may not say it is done before then.
    {"the rename reaches the disk before the save reports success", Path::Atomic,
     [](const Ops& ops) -> std::string {
       const int rename = Last(ops, IsRename);
       if (rename < 0) return "no rename";
       if (ops[rename] == Op::RenameWriteThrough) return "";
       if (Last(ops, Op::FlushFolder, rename) < 0) return "no flush of the folder after the rename";
       return "";
     }},
    // The whole point of the temporary file: the file is never torn.
    {"the file itself is not written", Path::Atomic,
     [](const Ops& ops) -> std::string {
       if (Count(ops, [](Op o) { return ChangesTheFile(o) || o == Op::ReserveFile; }) > 0)
         return "the file itself was changed";
       return "";
     }},
    // Rewritten in place, a cut can tear the file whatever the order; but
    // the save may not say it is done before every change is on the disk.
    {"every change of the file is flushed before the save reports success", Path::InPlace,
     [](const Ops& ops) -> std::string {
       const int change = Last(ops, ChangesTheFile);
       if (Last(ops, Op::WriteFile) < 0) return "nothing written to the file";
       if (Last(ops, Op::FlushFile, change) < 0)
         return "no flush of the file after its last change";
       return "";
     }},
    // A cut may reach the disk before bytes written ahead of it: those the
    // cut keeps (a copy of what it cuts away) must be there first.
    {"every write of the file is flushed before it is cut", Path::InPlace,
     [](const Ops& ops) -> std::string {
       for (int cut = Last(ops, Op::SizeFile); cut >= 0; cut = Last(ops, Op::SizeFile, 0, cut)) {
         const int write = Last(ops, Op::WriteFile, 0, cut);
         if (write >= 0 && Last(ops, Op::FlushFile, write, cut) < 0)
           return "a cut at step " + std::to_string(cut) + " before the writes were flushed";
       }
       return "";
     }},
    {"nothing is written beside the file, nothing renamed", Path::InPlace,
     [](const Ops& ops) -> std::string {
       if (Count(ops, [](Op o) { return o == Op::WriteTemp || IsRename(o); }) > 0)
         return "a temporary file was written or renamed";
       return "";
     }},
};

// The rules `ops` breaks, as "rule: why" lines.
std::string Broken(Path path, const Ops& ops) {
  std::string out;
  for (const Rule& rule : kRules)
    if (rule.path == path) {
      std::string why = rule.broken(ops);
      if (!why.empty()) out += std::string(rule.name) + ": " + why + "\n";
    }
  return out;
}

struct OrderCase {
  const char* name;
  Path path;
  int old_keys;  // -1: there is no file yet
  int new_keys;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class SaveOrderTest : public SaveTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(SaveOrderTest, EachPathKeepsTheOrderAPowerCutNeeds) {
  const OrderCase& c = GetParam();
  if (c.old_keys >= 0) WriteBytes(Ini(), FileWith(Remapped(c.old_keys, 3)));
  const Map after = Remapped(c.new_keys, 5);

  seam::SetWriteChunk(97);  // many write calls: "every write" means something
  seam::RefuseNewFiles(c.path == Path::InPlace);
  seam::Record();
  ASSERT_TRUE(TrySaveMap(Ini(), after));
  const Ops ops = seam::Recorded();
  seam::Reset();

  EXPECT_EQ(LoadMap(Ini()), after);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
  EXPECT_EQ(Broken(c.path, ops), "") << "the steps: " << Show(ops);
}

INSTANTIATE_TEST_SUITE_P(Paths, SaveOrderTest,
                         testing::Values(OrderCase{"atomic_new_file", Path::Atomic, -1, 40},
                                         OrderCase{"atomic_growing", Path::Atomic, 40, 60},
                                         OrderCase{"atomic_shrinking", Path::Atomic, 40, 20},
                                         OrderCase{"in_place_growing", Path::InPlace, 40, 60},
                                         OrderCase{"in_place_shrinking", Path::InPlace, 40, 20}),
                         [](const testing::TestParamInfo<OrderCase>& info) {
                           return info.param.name;
                         });

// ------------------------------------------------- the rules themselves

// Orders that lose a save to a power cut, as a mistake in file_io would
// make them: each must break the rule named, and the right orders none.
TEST(SaveOrderRules, CatchTheOrdersThatLoseASave) {
  const Op C = Op::CreateTemp, W = Op::WriteTemp, F = Op::FlushTemp, R = Op::Rename,
           RW = Op::RenameWriteThrough, D = Op::FlushFolder, WF = Op::WriteFile, S = Op::SizeFile,
           FF = Op::FlushFile, X = Op::ReserveFile;
  struct Order {
    Path path;
    Ops ops;
    const char* broken;  // the rule it must break, or nullptr
  } orders[] = {
      {Path::Atomic, {Op::RemoveDebris, C, W, W, F, R, D}, nullptr},
      {Path::Atomic, {C, W, W, F, RW}, nullptr},
      {Path::Atomic, {C, W, W, R, D}, kRules[0].name},     // no flush of the bytes
      {Path::Atomic, {C, W, W, R, F, D}, kRules[0].name},  // flushed after the rename
      {Path::Atomic, {C, W, F, W, R, D}, kRules[0].name},  // a write after the flush
      {Path::Atomic, {C, W, F, R}, kRules[1].name},        // the folder not flushed
      {Path::Atomic, {C, W, F, D, R}, kRules[1].name},     // ... only before the rename
      {Path::Atomic, {C, W, F, R, D, WF, FF}, kRules[2].name},
      {Path::InPlace, {C, X, WF, WF, FF}, nullptr},
      {Path::InPlace, {C, S, WF, FF}, nullptr},  // room made by extending the file
      {Path::InPlace, {C, WF, FF, S, FF}, nullptr},
      {Path::InPlace, {C, WF, WF}, kRules[3].name},     // never flushed
      {Path::InPlace, {C, WF, FF, S}, kRules[3].name},  // cut after the flush
      {Path::InPlace, {C, WF, S, FF}, kRules[4].name},  // cut before the writes are flushed
      {Path::InPlace, {C, W, F, R, D}, kRules[5].name},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(Show(o.ops));
    const std::string broken = Broken(o.path, o.ops);
    if (!o.broken) EXPECT_EQ(broken, "");
    else EXPECT_NE(broken.find(std::string(o.broken) + ":"), std::string::npos) << broken;
  }
}

// The first write finds out whether the save can happen: with the folder
// and the file both refusing, it raises, and nothing is gathered.
TEST_F(SaveTest, FirstWriteRaisesWhenNoSaveCanStart) {
  const std::string old = FileWith(Remapped(40, 3));
  WriteBytes(Ini(), old);
  seam::RefuseNewFiles(true);
  seam::Arm(0, seam::Fault::Fail);  // nor can the file be opened: creating the temp fails first
  SettingsFile file(Ini());
  file.RemoveKey("Controls", "Key1");
  EXPECT_THROW(file.WriteNumber("Controls", "Key2", 9), EIniFileException);
  EXPECT_EQ(file.ReadNumber("Controls", "Key2", 2), Remapped(40, 3)[2]);
}

// ------------------------------------------------- debris and two editors

TEST_F(SaveTest, KilledSavesDebrisGoesButALiveSaveIsLeftAlone) {
  WriteBytes(Ini(), FileWith(Remapped(40, 3)));
  const std::string debris = dir_.File("qv4.ini.qv4save-0badf00d.tmp");
  WriteBytes(debris, "[Controls]\r\nKey1=2\r\n");
  WriteBytes(dir_.File("qv4.ini.bak"), "mine");  // not ours: stays

  SettingsFile first(Ini());
  first.WriteNumber("Controls", "Key65", 66);  // holds its temporary file
  SaveMap(Ini(), Remapped(10, 7));
  EXPECT_FALSE(FileExists(debris));
  EXPECT_EQ(dir_.Entries().size(), 3u) << "the live save's file went";

  first.Release();  // the later save wins, whole
  Map want = Remapped(40, 3);
  want[65] = 66;
  EXPECT_EQ(LoadMap(Ini()), want);
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"qv4.ini", "qv4.ini.bak"}));
}

TEST_F(SaveTest, TwoEditorsSavingAtOnceNeverTearTheFile) {
  const Map maps[] = {Remapped(40, 3), Remapped(40, 5), Remapped(60, 9)};
  WriteBytes(Ini(), FileWith(maps[0]));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, failed{0}, reads{0};

  std::thread reader([&] {
    while (!done) {
      std::string bytes;
      if (file_io::ReadAll(Ini(), &bytes) != file_io::ReadResult::Read) continue;
      Map seen = LoadMap(Ini());
      if (seen != maps[0] && seen != maps[1] && seen != maps[2]) ++torn;
      if (bytes.find("width=1280") == std::string::npos ||
          bytes.find("Title=Tasten") == std::string::npos)
        ++torn;
      ++reads;
    }
  });
  std::atomic<int> saves{0};
  auto editor = [&](const Map& m) {
    // At least 25 saves each, and on until the reader has looked often.
    for (int i = 0; i < 25 || (reads < 20 && i < 5000); ++i) {
      if (!TrySaveMap(Ini(), m)) ++failed;
      ++saves;
    }
  };
  std::thread a(editor, std::cref(maps[1])), b(editor, std::cref(maps[2]));
  a.join();
  b.join();
  done = true;
  reader.join();

  EXPECT_EQ(torn, 0);
  EXPECT_GT(reads, 0);
  // A save may lose the race with a reported error, never silently.
  EXPECT_LT(failed, saves);
  Map last = LoadMap(Ini());
  EXPECT_TRUE(last == maps[1] || last == maps[2]);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

// ------------------------------------------------- files that refuse

TEST_F(SaveTest, UnreadableFileIsNeverWrittenOverBySaveOrClear) {
  const std::string old = FileWith(Remapped(40, 3));
  WriteBytes(Ini(), old);
  seam::RefuseReads(true);
  EXPECT_EQ(LoadMap(Ini())[Remapped(40, 3)[0]], Remapped(40, 3)[0]);
  for (const Map& m : {Remapped(40, 5), Remapped(0, 0)}) {  // a save, and Clear then OK
    EXPECT_FALSE(TrySaveMap(Ini(), m));
    EXPECT_EQ(Bytes(), old);
  }
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

// A folder deep enough that its path passes MAX_PATH, as one under
// "Program Files" with a long game folder name can.
TEST_F(SaveTest, PathsBeyondMaxPathSaveAtomically) {
  std::string dir = dir_.Path();
  const std::string part(60, 'g');
  for (int i = 0; i < 5; ++i) {
    dir += kDirSeparator + part;
    ASSERT_TRUE(MakeFolder(dir)) << dir;
  }
  const std::string path = dir + kDirSeparator + "qv4.ini";
  ASSERT_GT(path.size(), 300u);
  const Map m = Remapped(40, 3);
  SaveMap(path, m);
  SaveMap(path, Remapped(40, 5));
  EXPECT_EQ(LoadMap(path), Remapped(40, 5));
  EXPECT_EQ(ReadSettingsNumber(path.c_str(), "settings", "width", 0), 0)
      << "nothing but the key map was written";
  EXPECT_EQ(EntriesOf(dir), kOnlyIni);
  RemoveDeep(dir_.Path(), part, 5);
  EXPECT_TRUE(dir_.Entries().empty());
}

#ifdef _WIN32
// The game, or a virus scanner, holding qv4.ini without delete sharing: the
// save waits a moment, then reports the error; the file stays whole.
TEST_F(SaveTest, FileHeldWithoutDeleteSharingIsReportedNotTorn) {
  const std::string old = FileWith(Remapped(40, 3));
  WriteBytes(Ini(), old);
  HANDLE held = CreateFileA(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  bool saved = TrySaveMap(Ini(), Remapped(40, 5));
  CloseHandle(held);
  if (saved) GTEST_SKIP() << "this system replaces a file held without delete sharing";
  EXPECT_EQ(Bytes(), old);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
  EXPECT_TRUE(TrySaveMap(Ini(), Remapped(40, 5)));
  EXPECT_EQ(LoadMap(Ini()), Remapped(40, 5));
}

TEST_F(SaveTest, ReadOnlyAttributeRefusesTheSaveAndStays) {
  const std::string old = FileWith(Remapped(40, 3));
  WriteBytes(Ini(), old);
  std::string why;
  ASSERT_TRUE(MakeFileReadOnly(Ini(), &why)) << why;
  EXPECT_FALSE(TrySaveMap(Ini(), Remapped(40, 5)));
  EXPECT_EQ(Bytes(), old);
  EXPECT_TRUE(GetFileAttributesA(Ini().c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(dir_.Entries(), kOnlyIni);
}

// A replace keeps what the player set on the file.
TEST_F(SaveTest, HiddenAttributeSurvivesTheReplace) {
  WriteBytes(Ini(), FileWith(Remapped(40, 3)));
  SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_HIDDEN);
  SaveMap(Ini(), Remapped(40, 5));
  EXPECT_TRUE(GetFileAttributesA(Ini().c_str()) & FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesA(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

}  // namespace
