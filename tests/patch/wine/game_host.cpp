// A stand-in for the game (see game_image.h), with GameWindowProc below as
// its window procedure. The library is loaded and the game's use of the
// patched sites is played out on a real window.
//
// Usage: patch_game_host <width> <height>, the size that the qv4.ini in the
// current folder should give (1024 768 when it gives none);
//        patch_game_host other-build: the same image, but site 6 holds what
// another build keeps there; nothing may change.
#include "game_image.h"
#include "mouse_lparam.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

using ScreenToClientRoutine = BOOL(WINAPI*)(HWND, LPPOINT);

// What the game's window procedure saw of the last test message.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  int count;
};
Seen g_seen;

// Test messages carry this in wParam's high bits; anything else is the
// platform's own and goes to the default handling.
constexpr WPARAM kTag = 0x5A000000, kTagMask = 0xFF000000;

LRESULT HostResult(UINT message, WPARAM wParam) {
  return static_cast<LRESULT>(0x3C000000 + (wParam & 0xFFFF) * 0x400 + message);
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((wParam & kTagMask) == kTag) {
    g_seen = {message, wParam, lParam, g_seen.count + 1};
    return HostResult(message, wParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Sends one message as the platform would and returns the lParam the game
// received; wParam and the game's result must pass unchanged.
uint32_t Deliver(HWND window, UINT message, uint32_t lParam) {
  static WPARAM serial = 0;
  WPARAM wParam = kTag | ++serial;
  int before = g_seen.count;
  LRESULT result = SendMessageA(window, message, wParam, static_cast<LPARAM>(lParam));
  CHECK_EQ(g_seen.count, before + 1);
  CHECK_EQ(g_seen.message, message);
  CHECK_EQ(g_seen.wParam, wParam);
  CHECK_EQ(result, HostResult(message, wParam));
  return static_cast<uint32_t>(g_seen.lParam);
}

void SetClientSize(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(window, &client);
  CHECK_EQ(client.right, width);
  CHECK_EQ(client.bottom, height);
}

struct MouseCase {
  int width, height, x, y, expect_x, expect_y;
};

void CheckMouseScaling(HWND window) {
  const MouseCase cases[] = {
      {1024, 768, 1023, 767, 639, 479}, {1024, 768, 512, 384, 320, 240},
      {1024, 768, 1, 1, 0, 0},          {1024, 768, 2, 2, 1, 1},
      {800, 600, 799, 599, 639, 479},   {320, 240, 319, 239, 638, 478},
      {1024, 768, -1, -1, 0, 0},        {1024, 768, -2048, 100, -1280, 62},
      {320, 240, 640, 480, 1280, 960},
  };
  // Each case after a resize: the next message already uses the new size.
  for (const MouseCase& c : cases) {
    std::snprintf(g_context, sizeof g_context, "[%dx%d at %d,%d]", c.width, c.height, c.x, c.y);
    SetClientSize(window, c.width, c.height);
    for (UINT message = 0x200; message <= 0x209; ++message)
      CHECK_EQ(Deliver(window, message, Pack(c.x, c.y)), Pack(c.expect_x, c.expect_y));
    // Neighbours outside the range pass untouched.
    CHECK_EQ(Deliver(window, 0x1FF, Pack(c.x, c.y)), Pack(c.x, c.y));
    CHECK_EQ(Deliver(window, 0x20A, Pack(c.x, c.y)), Pack(c.x, c.y));
  }
  g_context[0] = 0;
}

void CheckMinimized(HWND window) {
  SetClientSize(window, 1024, 768);
  ShowWindow(window, SW_MINIMIZE);
  RECT client;
  GetClientRect(window, &client);
  std::snprintf(g_context, sizeof g_context, "[minimized, client %ldx%ld]", client.right,
                client.bottom);
  CHECK(IsIconic(window));
  CHECK_EQ(Deliver(window, WM_MOUSEMOVE, Pack(700, 500)), Pack(700, 500));
  ShowWindow(window, SW_RESTORE);
  // A window squeezed to nothing has an empty client area too.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CHECK_EQ(Deliver(window, WM_LBUTTONDOWN, Pack(3, 4)), Pack(3, 4));
  g_context[0] = 0;
}

int64_t Truncated(int64_t value, int64_t target, int64_t size) { return value * target / size; }

void CheckScreenToClient(HWND window, int width, int height) {
  auto convert = RoutineAt<ScreenToClientRoutine>(kScreenToClientSite);
  SetClientSize(window, width, height);
  const POINT clients[] = {{width - 1, height - 1},
                           {width / 2, height / 2},
                           {1600, 1200},
                           {-1, -1},
                           {-2, -2},
                           {-700, 5}};
  for (POINT client : clients) {
    std::snprintf(g_context, sizeof g_context, "[client %ld,%ld]", client.x, client.y);
    POINT point = client;
    ClientToScreen(window, &point);
    CHECK(convert(window, &point));
    CHECK_EQ(point.x, Truncated(client.x, 640, width));
    CHECK_EQ(point.y, Truncated(client.y, 480, height));
  }
  g_context[0] = 0;

  if (width == 1024 && height == 768) {
    const struct {
      POINT client, expect;
    } fixed[] = {
        {{1023, 767}, {639, 479}},
        {{1600, 1200}, {1000, 750}},
        {{-1, -1}, {0, 0}},
        {{-2, -2}, {-1, -1}},
    };
    for (auto c : fixed) {
      POINT point = c.client;
      ClientToScreen(window, &point);
      CHECK(convert(window, &point));
      CHECK_EQ(point.x, c.expect.x);
      CHECK_EQ(point.y, c.expect.y);
    }
    // An 800 x 600 window under a 1024 x 768 configuration: the window
    // procedure scales by the window, the conversion by the configuration.
    SetClientSize(window, 800, 600);
    CHECK_EQ(Deliver(window, WM_MOUSEMOVE, Pack(799, 599)), Pack(639, 479));
    POINT point = {799, 599};
    ClientToScreen(window, &point);
    CHECK(convert(window, &point));
    CHECK_EQ(point.x, 499);
    CHECK_EQ(point.y, 374);
  }
}

void CheckFailedScreenToClient(ScreenToClientRoutine convert) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QV4 host scratch";
  RegisterClassA(&wc);
  HWND gone = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            wc.hInstance, nullptr);
  DestroyWindow(gone);
  POINT expected = {1500, -900}, point = expected;
  BOOL platform = ScreenToClient(gone, &expected);
  CHECK_EQ(platform, 0);
  CHECK_EQ(convert(gone, &point), 0);
  CHECK_EQ(point.x, expected.x);
  CHECK_EQ(point.y, expected.y);
}

struct Snapshot {
  uint32_t sites[6];
  DWORD code_protection[4], import_protection;
};

Snapshot Take() {
  Snapshot s = {};
  for (int i = 0; i < 6; ++i) s.sites[i] = Read32(kSites[i]);
  for (int i = 0; i < 4; ++i) s.code_protection[i] = ProtectionOf(kCodePages + i * 0x1000);
  s.import_protection = ProtectionOf(kImportPage);
  return s;
}

void CheckSame(const Snapshot& a, const Snapshot& b) {
  for (int i = 0; i < 6; ++i) CHECK_EQ(a.sites[i], b.sites[i]);
  for (int i = 0; i < 4; ++i) CHECK_EQ(a.code_protection[i], b.code_protection[i]);
  CHECK_EQ(a.import_protection, b.import_protection);
}

DWORD WINAPI Idle(void*) { return 0; }

}  // namespace

// Everything in place but row 6: the library loads and leaves it all as it was.
int OtherBuild() {
  if (!PrepareGameImage(GameWindowProc, kHostWindowProc + 0x10)) return 2;
  const Snapshot before = Take();
  HMODULE library = LoadPatchLibrary();
  CHECK(library != nullptr);
  CheckSame(Take(), before);
  // Not pinned either: it unloads like any library.
  if (library) CHECK(FreeLibrary(library));
  CHECK(GetModuleHandleA("qv4_patch.dll") == nullptr);
  return Finish("other build");
}

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "other-build")) return OtherBuild();
  if (argc != 3) {
    std::printf("usage: patch_game_host <width> <height>\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);

  if (!PrepareGameImage(GameWindowProc)) return 2;
  const Snapshot before = Take();
  CHECK_EQ(before.code_protection[3], PAGE_EXECUTE_READ);
  CHECK_EQ(before.import_protection, PAGE_READONLY);

  HMODULE library = LoadPatchLibrary();
  CHECK(library != nullptr);
  if (!library) return Finish("game host");
  const Snapshot after = Take();

  // Sites 1 to 4: the configured size, little-endian.
  CHECK_EQ(Read32(kHeightSite), height);
  CHECK_EQ(Read32(kWidthSite), width);
  CHECK_EQ(Read32(kWidthSite2), width);
  CHECK_EQ(Read32(kHeightSite2), height);
  const unsigned char* height_bytes = reinterpret_cast<const unsigned char*>(kHeightSite);
  CHECK_EQ(height_bytes[0], height & 0xFF);
  CHECK_EQ(height_bytes[1], (height >> 8) & 0xFF);
  // Sites 5 and 6: two different routines of the library as loaded.
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(library);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      reinterpret_cast<const char*>(library) + dos->e_lfanew);
  uintptr_t low = reinterpret_cast<uintptr_t>(library), high = low + nt->OptionalHeader.SizeOfImage;
  for (uintptr_t site : {kScreenToClientSite, kWindowProcSite}) {
    CHECK(Read32(site) > low && Read32(site) < high);
  }
  CHECK(Read32(kScreenToClientSite) != Read32(kWindowProcSite));
  // Every page as it was.
  for (int i = 0; i < 4; ++i) CHECK_EQ(after.code_protection[i], before.code_protection[i]);
  CHECK_EQ(after.import_protection, before.import_protection);

  // The game sets up its window from the patched sites.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RoutineAt<WNDPROC>(kWindowProcSite);
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QV4 stand-in";
  CHECK(RegisterClassA(&wc) != 0);
  HWND window = CreateWindowExA(
      0, wc.lpszClassName, "QV4", WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(Read32(kWidthSite)),
      static_cast<int>(Read32(kHeightSite)), nullptr, nullptr, wc.hInstance, nullptr);
  CHECK(window != nullptr);
  if (!window) return Finish("game host");
  RECT client;
  GetClientRect(window, &client);
  CHECK_EQ(client.right, width);
  CHECK_EQ(client.bottom, height);
  // The first mouse message in the window as created.
  CHECK_EQ(Deliver(window, WM_MOUSEMOVE, Pack(width - 1, height - 1)),
           Pack((width - 1) * 640 / width, (height - 1) * 480 / height));

  CheckMouseScaling(window);
  CheckMinimized(window);
  CheckScreenToClient(window, width, height);
  CheckFailedScreenToClient(RoutineAt<ScreenToClientRoutine>(kScreenToClientSite));

  // Thread attach and detach, then process detach, leave the game alone.
  HANDLE thread = CreateThread(nullptr, 0, Idle, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CheckSame(Take(), after);
  SetClientSize(window, 800, 600);
  CHECK_EQ(Deliver(window, WM_MOUSEMOVE, Pack(799, 599)), Pack(639, 479));
  POINT point = {width - 1, height - 1};
  ClientToScreen(window, &point);
  CHECK(RoutineAt<ScreenToClientRoutine>(kScreenToClientSite)(window, &point));
  CHECK_EQ(point.x, Truncated(width - 1, 640, width));
  CHECK_EQ(point.y, Truncated(height - 1, 480, height));
  DestroyWindow(window);
  FreeLibrary(library);
  CheckSame(Take(), after);

  return Finish("game host");
}
