// The game for the launch benchmark, and the bare process beside it: each
// writes the moment its main starts (the system-wide performance counter)
// to the file named by QV4_BENCH_STAMP, and exits. The game, a windowed
// program like the real one, has user32 loaded before its main; the bare
// process has nothing but the runtime.
#include <windows.h>

#include <cstdio>

#ifdef QV4_AT_GAME_BASE
// Spans the six sites at the game's base, stamped as the build keeps them.
__attribute__((section(".game"), used, aligned(4096))) unsigned char GameImage[0xC0000] = {1};
#endif

int main() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"QV4_BENCH_STAMP", path, MAX_PATH)) return 0;
  if (FILE* out = _wfopen(path, L"wb")) {
    std::fprintf(out, "%lld\n", static_cast<long long>(now.QuadPart));
    std::fclose(out);
  }
#ifdef QV4_AT_GAME_BASE
  return GetSystemMetrics(SM_CXSCREEN) < 0;
#else
  return 0;
#endif
}
