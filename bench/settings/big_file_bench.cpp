// The key map's load, save and second load on a 100 MB qv4.ini whose
// [Controls] section comes last, against the floor: reading the same bytes
// once and writing them once, the same way, in the same run. Also the peak
// memory of our three passes against the file's size. Runs natively and, as
// a Windows program, under wine64.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "file_io.h"
#include "settings_file.h"

namespace {

constexpr size_t kTarget = size_t{100} << 20;
constexpr int kRepeats = 5;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Resident memory now and at its peak, in bytes.
size_t PeakMemory() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize;
#else
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
#endif
}

std::string KeyName(int k) { return "Key" + std::to_string(k); }

// Other programs' sections first, as a file that has grown over years, then
// the key map with 40 remapped keys. Written in pieces, so that this process
// never holds the whole file.
size_t MakeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::exit(1);
  std::string chunk;
  size_t size = 0;
  for (int s = 0; size < kTarget; ++s) {
    chunk = "[Tool" + std::to_string(s) + "]\r\n; settings of another tool\r\n";
    for (int k = 0; k < 12; ++k)
      chunk +=
          "option" + std::to_string(k) + " = value number " + std::to_string(s * 31 + k) + "\r\n";
    chunk += "\r\n";
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    size += chunk.size();
  }
  chunk = "[Controls]\r\n";
  for (int i = 0, k = 4; i < 40; ++i, k = (k + 37) % 255 + 1)
    chunk += KeyName(k) + "=" + std::to_string((k * 7 + 1) & 0xFF) + "\r\n";
  std::fwrite(chunk.data(), 1, chunk.size(), f);
  size += chunk.size();
  std::fclose(f);
  return size;
}

std::vector<int> Load(const std::string& path) {
  std::vector<int> map(256);
  SettingsFile file(path);
  for (int k = 1; k <= 255; ++k) map[k] = file.ReadNumber("Controls", KeyName(k), k) & 0xFF;
  return map;
}

void Save(const std::string& path, const std::vector<int>& map) {
  SettingsFile file(path);
  for (int k = 1; k <= 255; ++k) {
    if (map[k] == k) file.RemoveKey("Controls", KeyName(k));
    else file.WriteNumber("Controls", KeyName(k), map[k]);
  }
  file.Release();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  const std::string path = dir + "/qv4-big-bench.ini";
  const size_t size = MakeFile(path);
  const size_t base = PeakMemory();

  std::vector<double> ours, floor_;
  bool agree = true;
  for (int r = 0; r < kRepeats; ++r) {
    // The floor: the same bytes read once and written once, by the same
    // atomic replace.
    double t0 = Now();
    {
      file_io::Content content;
      file_io::ReadAll(path, &content);
      file_io::Replace(path, content.View());
    }
    double t1 = Now();
    std::vector<int> map = Load(path);
    map[65] = map[65] == 66 ? 67 : 66;
    map[10] = 10;
    Save(path, map);
    agree = agree && Load(path) == map;
    double t2 = Now();
    floor_.push_back(t1 - t0);
    ours.push_back(t2 - t1);
  }
  const size_t peak = PeakMemory();
  std::remove(path.c_str());

  const double o = Median(ours), f = Median(floor_);
  std::printf("settings file: %zu-byte qv4.ini, [Controls] last, median of %d\n", size, kRepeats);
  std::printf("  load + save + load again     %8.3f s\n", o);
  std::printf("  read once + write once       %8.3f s   (the floor)\n", f);
  std::printf("  ratio ours/floor: %.2fx  (goal at most 3x)\n", o / f);
  std::printf(
      "  peak memory: %.2fx the file size  (%zu MB over %zu MB at start; goal at most 3x)\n",
      static_cast<double>(peak - std::min(peak, base)) / static_cast<double>(size) + 0.0,
      (peak - std::min(peak, base)) >> 20, base >> 20);
  std::printf("  results agree: %s\n", agree ? "yes" : "NO");
  return agree ? 0 : 1;
}
