// Start-up of the editor against two peers in the same run: a bare Win32
// window, and a program that makes the editor's window and controls and
// nothing else (the floor of what the editor can reach). Each is timed from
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
  if (argc < 4) {
    std::fprintf(stderr, "usage: startup_bench EDITOR.exe BARE.exe SAME_WINDOW.exe [runs]\n");
    return 2;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 9;
  // A first start of each warms the caches and writes the editor's template.
  for (int p = 1; p <= 3; ++p) TimeToIdle(argv[p]);
  std::vector<double> times[3];
  for (int i = 0; i < runs; ++i) {
    for (int p = 0; p < 3; ++p) {
      const double t = TimeToIdle(argv[p + 1]);
      if (t < 0) {
        std::fprintf(stderr, "%s did not reach an idle window\n", argv[p + 1]);
        return 1;
      }
      times[p].push_back(t);
    }
  }
  auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  const double editor = Median(times[0]), bare = Median(times[1]), same = Median(times[2]);
  const double editor0 = min(times[0]), bare0 = min(times[1]), same0 = min(times[2]);
  std::printf("start to idle window, %d alternating runs (ms)       min  median\n", runs);
  std::printf("  editor                                    %7.1f %7.1f\n", editor0 * 1e3,
              editor * 1e3);
  std::printf("  bare window                               %7.1f %7.1f\n", bare0 * 1e3, bare * 1e3);
  std::printf("  same window and controls                  %7.1f %7.1f\n", same0 * 1e3, same * 1e3);
  std::printf("ratio editor / bare window: %.2f of medians, %.2f of minimums (goal: at most 1.2)\n",
              editor / bare, editor0 / bare0);
  std::printf(
      "ratio editor / same window and controls: %.2f of medians, %.2f of minimums (goal where "
      "the floor is above 1.2: at most 1.05)\n",
      editor / same, editor0 / same0);
  std::printf("floor: same window and controls / bare window: %.2f of medians, %.2f of minimums\n",
              same / bare, same0 / bare0);
  return 0;
}
