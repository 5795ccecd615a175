// Start-up of the editor against a bare Win32 window, in the same run:
// from process creation until its window waits for input
// (WaitForInputIdle), median of alternating runs. Prints the ratio.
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
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench EDITOR.exe BARE.exe [runs]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  // A first start of each warms the caches and writes the editor's template.
  TimeToIdle(argv[1]);
  TimeToIdle(argv[2]);
  std::vector<double> editor, bare;
  for (int i = 0; i < runs; ++i) {
    double e = TimeToIdle(argv[1]);
    double b = TimeToIdle(argv[2]);
    if (e < 0 || b < 0) {
      std::fprintf(stderr, "a program did not reach an idle window\n");
      return 1;
    }
    editor.push_back(e);
    bare.push_back(b);
  }
  const double me = Median(editor), mb = Median(bare);
  std::printf("start to idle window, median of %d: editor %.1f ms, bare window %.1f ms\n", runs,
              me * 1e3, mb * 1e3);
  std::printf("ratio editor / bare window: %.2f (goal: at most 1.2)\n", me / mb);
  return 0;
}
