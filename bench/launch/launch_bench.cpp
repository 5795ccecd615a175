// From starting the launcher to the game's main, against the floor: the
// game started directly plus one bare process start (the launcher is one
// more process). Each is timed from CreateProcess to the moment main
// starts, minimum and median of alternating runs. Prints the ratio. A
// second launcher (another build of it) is timed in the same runs, beside
// the first.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"

namespace {

const wchar_t kStamp[] = L"qv4_bench_stamp.txt";

double CounterSeconds(long long counter) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter) / static_cast<double>(frequency.QuadPart);
}

// Seconds from creating `exe` (with `arguments`) to its main, or to the
// main of the game it starts; negative when no main was reached.
double TimeToMain(const std::wstring& exe, const std::wstring& arguments) {
  DeleteFileW(kStamp);
  std::wstring line = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double t0 = Now();
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  FILE* in = _wfopen(kStamp, L"rb");
  if (!in) return -1;
  long long stamp = 0;
  const bool read = std::fscanf(in, "%lld", &stamp) == 1;
  std::fclose(in);
  return read ? CounterSeconds(stamp) - t0 : -1;
}

std::wstring Widen(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(
        stderr, "usage: launch_bench LAUNCHER.exe GAME.exe BARE.exe [runs [OTHER_LAUNCHER.exe]]\n");
    return 2;
  }
  const std::wstring launcher = Widen(argv[1]), game = Widen(argv[2]), bare = Widen(argv[3]);
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 15;
  const std::wstring other = argc > 5 ? Widen(argv[5]) : L"";
  SetEnvironmentVariableW(L"QV4_BENCH_STAMP", kStamp);
  const std::wstring quoted_game = L"\"" + game + L"\"";
  // A first start of each warms the caches.
  TimeToMain(launcher, quoted_game);
  TimeToMain(game, L"");
  TimeToMain(bare, L"");
  if (!other.empty()) TimeToMain(other, quoted_game);
  std::vector<double> through, direct, process, through_other;
  for (int i = 0; i < runs; ++i) {
    const double t[4] = {TimeToMain(launcher, quoted_game), TimeToMain(game, L""),
                         TimeToMain(bare, L""), other.empty() ? 0 : TimeToMain(other, quoted_game)};
    for (double each : t)
      if (each < 0) {
        std::fprintf(stderr, "a run did not reach the game's main\n");
        return 1;
      }
    through.push_back(t[0]);
    direct.push_back(t[1]);
    process.push_back(t[2]);
    through_other.push_back(t[3]);
  }
  const double l = Median(through), g = Median(direct), b = Median(process);
  auto row = [](const char* what, const std::vector<double>& times) {
    std::printf("  %-24s minimum %6.1f ms, median %6.1f ms\n", what,
                *std::min_element(times.begin(), times.end()) * 1e3, Median(times) * 1e3);
  };
  std::printf("start to the game's main, %d runs:\n", runs);
  row("through the launcher", through);
  if (!other.empty()) row("through the other one", through_other);
  row("game directly", direct);
  row("bare process", process);
  std::printf("ratio launcher / (game directly + bare process): %.2f (goal: at most 1.2)\n",
              l / (g + b));
  std::printf("ratio launcher / game directly: %.2f\n", l / g);
  return 0;
}
