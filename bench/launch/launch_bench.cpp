// From starting the launcher to the game's main, against the floor: the
// game started directly plus one bare process start (the launcher is one
// more process). Each is timed from CreateProcess to the moment main
// starts, in alternating runs.
//
// Where the launcher's time goes: in the same runs this program makes the
// launcher's steps itself, through the launcher's own code
// (launcher/patch_steps.h), and times each: the game created suspended, the library loaded into it
// from a thread of the game, qv4.ini's size and the six sites read back,
// the game resumed until its main. The launcher's own start is a process
// start to its entry: the bare process. What the launcher's total has
// beyond the steps (its checks of the game's file, the DLLs it loads) is
// printed as the rest. Minimum and median of each: the machine may be
// shared, and the minimum is the least disturbed run.
//
// Given an earlier build of the launcher (with its own library and copy of
// the game, in a folder of its own), it is timed in the same alternating
// runs, so a change is measured against what it changed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "file_names.h"
#include "patch_steps.h"
#include "paths.h"
#include "text_encoding.h"
#include "win32_helpers.h"
#include "window_settings.h"

namespace {

std::wstring g_stamp;

double CounterSeconds(long long counter) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter) / static_cast<double>(frequency.QuadPart);
}

// The moment the last program's main started, negative when none did.
double StampedMain() {
  FILE* in = _wfopen(g_stamp.c_str(), L"rb");
  if (!in) return -1;
  long long stamp = 0;
  const bool read = std::fscanf(in, "%lld", &stamp) == 1;
  std::fclose(in);
  return read ? CounterSeconds(stamp) : -1;
}

// Seconds from creating `exe` (with `arguments`) to its main, or to the
// main of the game it starts; negative when no main was reached.
double TimeToMain(const std::wstring& exe, const std::wstring& arguments) {
  DeleteFileW(g_stamp.c_str());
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
  const double main = StampedMain();
  return main < 0 ? -1 : main - t0;
}

// One start of the game made as the launcher makes it, step by step.
// first_thread: a thread that does nothing, run in the game before the
// library's: the first thread to run in a new process makes the process's
// start in the loader (the game's own DLLs), which the load step otherwise
// carries. Only in the split runs; 0 in the launcher's.
struct Steps {
  double create, first_thread, load, read_back, resume;
};

// Runs `routine` on a thread of the suspended game and waits for it; its
// result, 0 when it did not run.
DWORD RunInGame(HANDLE process, const char* routine, void* argument) {
  auto start = win32::RoutineOf<LPTHREAD_START_ROUTINE>(GetModuleHandleW(L"kernel32.dll"), routine);
  DWORD result = 0;
  if (HANDLE thread = CreateRemoteThread(process, nullptr, 0, start, argument, 0, nullptr)) {
    if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0 || !GetExitCodeThread(thread, &result))
      result = 0;
    CloseHandle(thread);
  }
  return result;
}

// The launcher's StartPatched, timed. False, with what went wrong on
// standard error, when a step failed or the patch did not take.
bool StartLikeTheLauncher(const std::wstring& game, const std::wstring& library, bool split,
                          Steps* steps) {
  DeleteFileW(g_stamp.c_str());
  PROCESS_INFORMATION pi = {};
  const std::wstring folder = paths::FolderOf(game);

  const double t0 = Now();
  if (!CreateSuspended(game, L"\"" + game + L"\"", folder, &pi, nullptr)) {
    std::fprintf(stderr, "the game did not start suspended (error %lu)\n", GetLastError());
    return false;
  }
  const double created = Now();
  double t1 = created;
  if (split) {
    // GetModuleHandleW(nullptr): one argument, as a thread's routine has.
    if (!RunInGame(pi.hProcess, "GetModuleHandleW", nullptr))
      std::fprintf(stderr, "a thread in the game did not run\n");
    t1 = Now();
  }

  uint32_t module = 0;
  Outcome refused{};
  const bool ok = LoadInto(pi.hProcess, library, &module, &refused) && module != 0;
  const double t2 = Now();

  // What the library read, and the six sites.
  const window_settings::SizeKeys size =
      window_settings::Read(SettingsFileIn(text_encoding::WideToUtf8(folder)).c_str());
  const bool sites_ok = ok && CheckSites(pi.hProcess, module, size.Width(), size.Height()).empty();
  const double t3 = Now();

  if (!sites_ok) {
    std::fprintf(stderr, "%s\n",
                 ok ? "the six sites do not show the patch" : "the library did not load");
    TerminateProcess(pi.hProcess, 1);
  } else {
    ResumeThread(pi.hThread);
  }
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (!sites_ok) return false;
  const double main = StampedMain();
  if (main < 0) {
    std::fprintf(stderr, "the game resumed did not reach its main\n");
    return false;
  }
  *steps = {created - t0, t1 - created, t2 - t1, t3 - t2, main - t3};
  return true;
}

std::wstring Widen(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Row(const char* what, const std::vector<double>& v) {
  std::printf("  %-58s %7.1f %7.1f\n", what, Min(v) * 1e3, Median(v) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc == 7) {
    std::fprintf(stderr,
                 "usage: launch_bench LAUNCHER.exe GAME.exe BARE.exe LIBRARY.dll [runs]\n"
                 "         [EARLIER_LAUNCHER.exe EARLIER_GAME.exe]\n");
    return 2;
  }
  const std::wstring launcher = Widen(argv[1]), game = Widen(argv[2]), bare = Widen(argv[3]),
                     library = Widen(argv[4]);
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 15;
  const bool against = argc > 7;
  const std::wstring earlier = against ? Widen(argv[6]) : L"",
                     earlier_game = against ? L"\"" + Widen(argv[7]) + L"\"" : L"";
  // By its full path: the game started by the launcher runs in its own folder.
  wchar_t here[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, here);
  g_stamp = std::wstring(here) + L"\\qv4_bench_stamp.txt";
  SetEnvironmentVariableW(L"QV4_BENCH_STAMP", g_stamp.c_str());
  const std::wstring quoted_game = L"\"" + game + L"\"";
  // A first start of each warms the caches.
  Steps steps, split;
  TimeToMain(launcher, quoted_game);
  TimeToMain(game, L"");
  TimeToMain(bare, L"");
  if (against) TimeToMain(earlier, earlier_game);
  if (!StartLikeTheLauncher(game, library, false, &steps) ||
      !StartLikeTheLauncher(game, library, true, &split))
    return 1;
  std::vector<double> through, direct, process, create, load, read_back, resume, sum, rest,
      first_thread, load_after, before;
  for (int i = 0; i < runs; ++i) {
    // The earlier launcher goes first in every other run, so neither build
    // always follows the same process.
    double t[4] = {0, 0, 0, 0};
    const bool earlier_first = against && i % 2 == 1;
    if (earlier_first) t[3] = TimeToMain(earlier, earlier_game);
    t[0] = TimeToMain(launcher, quoted_game);
    t[1] = TimeToMain(game, L"");
    t[2] = TimeToMain(bare, L"");
    if (against && !earlier_first) t[3] = TimeToMain(earlier, earlier_game);
    for (double each : t)
      if (each < 0) {
        std::fprintf(stderr, "a run did not reach the game's main\n");
        return 1;
      }
    if (!StartLikeTheLauncher(game, library, false, &steps) ||
        !StartLikeTheLauncher(game, library, true, &split))
      return 1;
    through.push_back(t[0]);
    if (against) before.push_back(t[3]);
    direct.push_back(t[1]);
    process.push_back(t[2]);
    create.push_back(steps.create);
    load.push_back(steps.load);
    read_back.push_back(steps.read_back);
    resume.push_back(steps.resume);
    sum.push_back(t[2] + steps.create + steps.load + steps.read_back + steps.resume);
    rest.push_back(t[0] - sum.back());
    first_thread.push_back(split.first_thread);
    load_after.push_back(split.load);
  }
  const double l = Median(through), g = Median(direct), b = Median(process), s = Median(sum);
  const double l0 = Min(through), g0 = Min(direct), b0 = Min(process);
  std::printf("start to the game's main, %d alternating runs (ms)                    min  median\n",
              runs);
  Row("through the launcher", through);
  Row("game directly", direct);
  Row("bare process", process);
  if (against) Row("through the earlier launcher", before);
  std::printf("the launcher's steps, made here with its calls:\n");
  Row("its own start: a process start to its entry (bare process)", process);
  Row("the game started suspended (CreateProcessW)", create);
  Row("qv4_patch.dll loaded into it (LoadLibraryW on its thread)", load);
  Row("qv4.ini's size and the six rows read back", read_back);
  Row("resumed to the game's main (ResumeThread)", resume);
  Row("sum of the steps", sum);
  Row("the launcher's rest: its total - the sum, run by run", rest);
  std::printf("the load step split, in runs of its own:\n");
  Row("a first thread in the game, doing nothing (the game's DLLs)", first_thread);
  Row("then qv4_patch.dll loaded (LoadLibraryW on its thread)", load_after);
  std::printf(
      "ratio launcher / (game directly + bare process): %.2f of medians, %.2f of minimums "
      "(goal: at most 1.2)\n",
      l / (g + b), l0 / (g0 + b0));
  std::printf("ratio launcher / game directly: %.2f of medians, %.2f of minimums\n", l / g,
              l0 / g0);
  if (against)
    std::printf("ratio launcher / earlier launcher: %.2f of medians, %.2f of minimums\n",
                l / Median(before), l0 / Min(before));
  std::printf("ratio sum of the steps / (game directly + bare process): %.2f of medians\n",
              s / (g + b));
  return 0;
}
