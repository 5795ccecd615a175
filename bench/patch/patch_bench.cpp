// Added cost of the patched window procedure per mouse message, against the
// one GetClientRect per message that scaling by the live client size cannot
// avoid. A stand-in game (tests/support/game_image.h) loads the library; then,
// on a real window and in one run, interleaved:
//   direct   mouse messages called straight into the game's procedure
//   patched  the same messages through the procedure the library installed
//   rect     one GetClientRect on the same window
// and prints (patched - direct) / rect: 1.0 is the floor, the goal <= 1.1,
// of the medians of the repeats and of their minimums.
// The same three through SendMessage follow, for scale.
#include "game_image.h"

#include <algorithm>
#include <vector>

#include "bench_timing.h"

namespace {

volatile LRESULT g_sink;

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= 0x200 && message <= 0x209) return lParam ^ static_cast<LPARAM>(wParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int kIterations = 20000;
constexpr int kRepeats = 31;

LPARAM Position(int i) { return static_cast<LPARAM>(((i * 7) % 768) << 16 | ((i * 13) % 1024)); }

// Nanoseconds per call.
template <typename Body>
double Time(Body body) {
  double start = Now();
  for (int i = 0; i < kIterations; ++i) body(i);
  return (Now() - start) * 1e9 / kIterations;
}

// Nanoseconds per call, the least disturbed repeat and the median one.
struct Spread {
  double min, median;
};

Spread Of(const std::vector<double>& v) {
  return {*std::min_element(v.begin(), v.end()), Median(v)};
}

struct Result {
  Spread direct, patched, rect;
  double Ratio() const { return (patched.median - direct.median) / rect.median; }
  double RatioOfMinimums() const { return (patched.min - direct.min) / rect.min; }
};

template <typename Direct, typename Patched, typename Rect>
Result Measure(Direct direct, Patched patched, Rect rect) {
  std::vector<double> d, p, r;
  for (int i = 0; i < 3; ++i) direct(i), patched(i), rect(i);  // warm up
  for (int k = 0; k < kRepeats; ++k) {
    d.push_back(Time(direct));
    p.push_back(Time(patched));
    r.push_back(Time(rect));
  }
  return {Of(d), Of(p), Of(r)};
}

void Print(const char* how, const Result& r) {
  std::printf(
      "%-7s min/median ns: direct %6.1f %6.1f  patched %6.1f %6.1f  GetClientRect %6.1f %6.1f  "
      "added/GetClientRect %.2f (of minimums %.2f)\n",
      how, r.direct.min, r.direct.median, r.patched.min, r.patched.median, r.rect.min,
      r.rect.median, r.Ratio(), r.RatioOfMinimums());
}

}  // namespace

int main() {
  if (!PrepareGameImage(GameWindowProc)) return 2;
  if (!LoadPatchLibrary()) {
    std::printf("qv4_patch.dll did not load\n");
    return 2;
  }
  WNDPROC patched = RoutineAt<WNDPROC>(kWindowProcSite);
  WNDPROC direct = reinterpret_cast<WNDPROC>(kHostWindowProc);  // the jump to the game's
  if (reinterpret_cast<uintptr_t>(patched) == kHostWindowProc) {
    std::printf("the library patched nothing\n");
    return 2;
  }

  WNDCLASSA wc = {};
  wc.lpfnWndProc = patched;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QV4 bench";
  RegisterClassA(&wc);
  HWND window = CreateWindowA(
      wc.lpszClassName, "QV4", WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(Read32(kWidthSite)),
      static_cast<int>(Read32(kHeightSite)), nullptr, nullptr, wc.hInstance, nullptr);
  if (!window) return 2;

  auto message = [](int i) { return static_cast<UINT>(0x200 + i % 10); };
  Result call = Measure([&](int i) { g_sink = direct(window, message(i), i, Position(i)); },
                        [&](int i) { g_sink = patched(window, message(i), i, Position(i)); },
                        [&](int) {
                          RECT client;
                          g_sink = GetClientRect(window, &client) + client.right;
                        });
  Print("called", call);

  // Through the platform: the window's procedure is the patched one; the
  // direct peer is a subclass of the same window pointing at the game's.
  HWND plain = CreateWindowA(wc.lpszClassName, "QV4 plain", WS_POPUP, 0, 0, 1024, 768, nullptr,
                             nullptr, wc.hInstance, nullptr);
  SetWindowLongPtrA(plain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(direct));
  Result sent = Measure([&](int i) { g_sink = SendMessageA(plain, message(i), i, Position(i)); },
                        [&](int i) { g_sink = SendMessageA(window, message(i), i, Position(i)); },
                        [&](int) {
                          RECT client;
                          g_sink = GetClientRect(window, &client) + client.right;
                        });
  Print("sent", sent);

  std::printf(
      "ratio (added cost per message / one GetClientRect): %.2f of medians, %.2f of minimums "
      "(floor 1.0, goal <= 1.1)\n",
      call.Ratio(), call.RatioOfMinimums());
  DestroyWindow(plain);
  DestroyWindow(window);
  return 0;
}
