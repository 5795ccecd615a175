// A save as a player meets it: a qv4.ini with 40 remapped keys and its
// neighbours, saved key by key as the editor's OK does, killed or refused at
// every step of the write, saved twice at once, or next to a file that
// cannot be read.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "file_io.h"
#include "settings_file.h"
#include "settings_read.h"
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
  SaveMap(Ini(), after);
  const int steps = seam::StepsTaken();

  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("disk full at step " + std::to_string(step) + " of " + std::to_string(steps));
    WriteBytes(Ini(), old);
    Prepare();
    seam::Arm(step, seam::Fault::Fail);
    EXPECT_FALSE(TrySaveMap(Ini(), after));
    EXPECT_EQ(Bytes(), old);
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
