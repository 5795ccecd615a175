// One editor session's settings work, timed: the key map's full load (255
// ReadNumber calls) and its full save (255 RemoveKey/WriteNumber calls, then
// release), with our SettingsFile and with the platform's private-profile
// functions, on the same file, alternating, many times; medians compared.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"

#include "file_io.h"
#include "settings_file.h"

namespace {

constexpr int kKeys = 255;
constexpr int kRepeats = 31;

using Map = std::vector<uint8_t>;  // index 1..255

std::string KeyName(int k) { return "Key" + std::to_string(k); }

// A file as the editor finds it after some use: every key present, a third
// of them holding their own code, others remapped, plus the neighbours a
// real qv4.ini has.
std::string InitialFile() {
  std::string s =
      "; QV4 settings\r\n"
      "[settings]\r\nwidth=1280\r\nheight=960\r\n\r\n"
      "[Controls]\r\nKey0=5\r\n";
  for (int k = 1; k <= kKeys; ++k) {
    int v = k % 3 == 0 ? k : (k * 7 + 1) & 0xFF;
    s += KeyName(k) + "=" + std::to_string(v) + "\r\n";
  }
  s += "Key256=1\r\n\r\n[QV4Controls]\r\n";
  const char* captions[] = {"Title",        "AppTitle",  "PressKey", "ButtonOk",
                            "ButtonCancel", "LabelNote", "OldKey",   "NewKey"};
  for (const char* c : captions) s += std::string(c) + "=" + c + " text\r\n";
  return s;
}

// What the player changes between load and save: a few captures and one
// key put back to itself.
void Edit(Map& map) {
  map[65] = 66;
  map[66] = 65;
  map[87] = 38;
  map[32] = 13;
  map[10] = 10;
}

struct Times {
  double load = 0, save = 0;
};

Times RunOurs(const std::string& path, Map* loaded) {
  Map map(kKeys + 1);
  Times t;
  double t0 = Now();
  {
    SettingsFile file(path);
    for (int k = 1; k <= kKeys; ++k)
      map[k] = static_cast<uint8_t>(file.ReadNumber("Controls", KeyName(k), k));
    file.Release();
  }
  double t1 = Now();
  *loaded = map;
  Edit(map);
  double t2 = Now();
  {
    SettingsFile file(path);
    for (int k = 1; k <= kKeys; ++k) {
      if (map[k] == k) file.RemoveKey("Controls", KeyName(k));
      else file.WriteNumber("Controls", KeyName(k), map[k]);
    }
    file.Release();
  }
  double t3 = Now();
  t.load = t1 - t0;
  t.save = t3 - t2;
  return t;
}

Times RunPlatform(const std::string& path, Map* loaded) {
  Map map(kKeys + 1);
  Times t;
  double t0 = Now();
  for (int k = 1; k <= kKeys; ++k)
    map[k] = static_cast<uint8_t>(
        GetPrivateProfileIntA("Controls", KeyName(k).c_str(), k, path.c_str()));
  double t1 = Now();
  *loaded = map;
  Edit(map);
  double t2 = Now();
  for (int k = 1; k <= kKeys; ++k) {
    std::string key = KeyName(k);
    if (map[k] == k) {
      WritePrivateProfileStringA("Controls", key.c_str(), nullptr, path.c_str());
    } else {
      std::string value = std::to_string(map[k]);
      WritePrivateProfileStringA("Controls", key.c_str(), value.c_str(), path.c_str());
    }
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());  // flush the cache
  double t3 = Now();
  t.load = t1 - t0;
  t.save = t3 - t2;
  return t;
}

// Where our time goes: the same calls, split into the parts that touch the
// disk and the parts that only scan and edit the text in memory.
struct Anatomy {
  double lookups = 0, edits = 0, release = 0;
};

Anatomy Dissect(const std::string& path) {
  Anatomy a;
  Map map(kKeys + 1);
  SettingsFile file(path);
  file.ReadNumber("Controls", "Key1", 1);  // loads the file
  double t0 = Now();
  for (int k = 1; k <= kKeys; ++k)
    map[k] = static_cast<uint8_t>(file.ReadNumber("Controls", KeyName(k), k));
  double t1 = Now();
  Edit(map);
  file.WriteNumber("Controls", "Key1", map[1]);  // opens the save: the temporary file
  double t2 = Now();
  for (int k = 1; k <= kKeys; ++k) {
    if (map[k] == k) file.RemoveKey("Controls", KeyName(k));
    else file.WriteNumber("Controls", KeyName(k), map[k]);
  }
  double t3 = Now();
  file.Release();
  double t4 = Now();
  a.lookups = t1 - t0;
  a.edits = t3 - t2;
  a.release = t4 - t3;
  return a;
}

// What each file says afterwards, read one way for both.
Map ReadBack(const std::string& path) {
  Map map(kKeys + 1);
  SettingsFile file(path);
  for (int k = 1; k <= kKeys; ++k)
    map[k] = static_cast<uint8_t>(file.ReadNumber("Controls", KeyName(k), k));
  return map;
}

void Fresh(const std::string& path, const std::string& content) {
  if (!file_io::Replace(path, content)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = std::string(temp) + "qv4-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string path = dir + "\\qv4.ini";
  const std::string initial = InitialFile();

  std::vector<double> ours_load, ours_save, plat_load, plat_save, read_all, replace, lookups, edits;
  bool agree = true;
  for (int r = 0; r < kRepeats; ++r) {
    Map ours_map, plat_map;
    // Alternate who goes first, so neither always meets a warm cache.
    for (int turn = 0; turn < 2; ++turn) {
      Fresh(path, initial);
      Sleep(0);
      if ((turn == 0) == (r % 2 == 0)) {
        Times t = RunOurs(path, &ours_map);
        ours_load.push_back(t.load);
        ours_save.push_back(t.save);
        agree = agree && ReadBack(path) == [&] {
          Map m = ours_map;
          Edit(m);
          return m;
        }();
      } else {
        Times t = RunPlatform(path, &plat_map);
        plat_load.push_back(t.load);
        plat_save.push_back(t.save);
        agree = agree && ReadBack(path) == [&] {
          Map m = plat_map;
          Edit(m);
          return m;
        }();
      }
    }
    agree = agree && ours_map == plat_map;

    Fresh(path, initial);
    Anatomy a = Dissect(path);
    lookups.push_back(a.lookups);
    edits.push_back(a.edits);
    replace.push_back(a.release);
    std::string content;
    double t0 = Now();
    file_io::ReadAll(path, &content);
    read_all.push_back(Now() - t0);
  }
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());

  const double ol = Median(ours_load), os = Median(ours_save);
  const double pl = Median(plat_load), ps = Median(plat_save);
  std::vector<double> ours_total, plat_total;
  for (size_t i = 0; i < ours_load.size(); ++i) ours_total.push_back(ours_load[i] + ours_save[i]);
  for (size_t i = 0; i < plat_load.size(); ++i) plat_total.push_back(plat_load[i] + plat_save[i]);
  const double ot = Median(ours_total), pt = Median(plat_total);
  const double ra = Median(read_all), rp = Median(replace);
  const double ms = 1000.0;

  std::printf(
      "settings file: full key-map load + full save, %d keys, %zu-byte qv4.ini, median of %d\n",
      kKeys, initial.size(), kRepeats);
  std::printf("  %-44s %9.3f ms  (load %.3f, save %.3f)\n", "SettingsFile", ot * ms, ol * ms,
              os * ms);
  std::printf("  %-44s %9.3f ms  (load %.3f, save %.3f)\n",
              "GetPrivateProfileIntA/WritePrivateProfileStringA", pt * ms, pl * ms, ps * ms);
  std::printf("  ratio platform/ours: %.1fx  (load %.1fx, save %.1fx; goal 30x)\n", pt / ot,
              pl / ol, ps / os);
  std::printf("  results agree: %s\n", agree ? "yes" : "NO");
  std::printf(
      "  where ours goes (separate run, medians): 255 lookups %.3f ms, 255 edits %.3f ms,\n"
      "    one file read %.3f ms, the release (write, flush, rename) %.3f ms;\n"
      "    a cycle reads the file twice and replaces it once, at release: its flush\n"
      "    to disk sets the floor\n",
      Median(lookups) * ms, Median(edits) * ms, ra * ms, rp * ms);
  return agree ? 0 : 1;
}
