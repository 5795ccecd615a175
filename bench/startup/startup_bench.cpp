// Start-up of the editor against three peers in the same run: a bare Win32
// window, a program that makes the editor's window and controls and nothing
// else, and one that makes the same window with the program's icon and the
// editor's 41 rows, painted (what the platform charges for what the editor
// shows, the floor of what it can reach). Each is timed from
// process creation until its window waits for input (WaitForInputIdle),
// in alternating runs. Prints both ratios, of the medians and of the
// minimums (the least disturbed runs on a shared machine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"

namespace {

// Time to an idle window, or a negative value when the program did not get there.
double TimeToIdle(const std::string& exe) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string cmd = "\"" + exe + "\"";
  const double t0 = Now();
  if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  DWORD waited = WaitForInputIdle(pi.hProcess, 30000);
  const double t1 = Now();
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return waited == 0 ? t1 - t0 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: startup_bench EDITOR.exe BARE.exe SAME_WINDOW.exe SAME_WINDOW_ROWS.exe "
                 "[runs]\n");
    return 2;
  }
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 9;
  constexpr int kPrograms = 4;
  // A first start of each warms the caches and writes the editor's template.
  for (int p = 1; p <= kPrograms; ++p) TimeToIdle(argv[p]);
  std::vector<double> times[kPrograms];
  for (int i = 0; i < runs; ++i) {
    for (int p = 0; p < kPrograms; ++p) {
      const double t = TimeToIdle(argv[p + 1]);
      if (t < 0) {
        std::fprintf(stderr, "%s did not reach an idle window\n", argv[p + 1]);
        return 1;
      }
      times[p].push_back(t);
    }
  }
  auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const double editor = Median(times[0]), bare = Median(times[1]), same = Median(times[2]),
               rows = Median(times[3]);
  const double editor0 = min(times[0]), bare0 = min(times[1]), same0 = min(times[2]),
               rows0 = min(times[3]);
  std::printf("start to idle window, %d alternating runs (ms)       min  median\n", runs);
  std::printf("  editor                                    %7.1f %7.1f\n", editor0 * 1e3,
              editor * 1e3);
  std::printf("  bare window                               %7.1f %7.1f\n", bare0 * 1e3, bare * 1e3);
  std::printf("  same window and controls                  %7.1f %7.1f\n", same0 * 1e3, same * 1e3);
  std::printf("  the same with its icon and the 41 rows    %7.1f %7.1f\n", rows0 * 1e3, rows * 1e3);
  std::printf("ratio editor / bare window: %.2f of medians, %.2f of minimums (goal: at most 1.2)\n",
              editor / bare, editor0 / bare0);
  std::printf(
      "ratio editor / same window and controls: %.2f of medians, %.2f of minimums (goal where "
      "the floor is above 1.2: at most 1.05)\n",
      editor / same, editor0 / same0);
  std::printf("floor: same window and controls / bare window: %.2f of medians, %.2f of minimums\n",
              same / bare, same0 / bare0);
  std::printf(
      "ratio editor / the same window with its icon and the 41 rows, plain Win32: %.2f of "
      "medians, %.2f of minimums (what the editor's own code adds)\n",
      editor / rows, editor0 / rows0);
  std::printf(
      "what the icon and the rows cost the platform: %.2f of medians, %.2f of minimums of the "
      "same window and controls\n",
      rows / same, rows0 / same0);
  return 0;
}
