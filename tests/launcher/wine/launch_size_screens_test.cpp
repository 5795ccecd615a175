// The shipped launcher's size window on the screen it is started on: the
// rows it offers there (full screen at the monitor's largest 4:3 size and
// its sharp one, the windows that fit, sharp ones marked), what Start
// writes into qv4.ini, and what the window shows when it opens again (the
// row selected, the boxes checked). Run once per virtual screen by
// launch_size_screens_test.py, which makes the screen (Xvfb) and its DPI and
// names them in QV4_TEST_SCREEN and QV4_TEST_DPI; the monitor's size
// reaches the launcher only through Wine, as a player's does. At every DPI
// the rows are the monitor's pixels, unless qv4.ini says dpiaware=0.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher_run.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
  bool shown = false;
  int rows = 0, selected = -1;
  bool lockmouse = false, asksize = false;
  std::vector<std::string> texts;
  std::string label;  // above the list
};

HWND ListOf(HWND window) { return FindWindowExW(window, nullptr, L"SysListView32", nullptr); }
HWND BoxOf(HWND window, const wchar_t* text) {
  return FindWindowExW(window, nullptr, L"Button", text);
}

// The rows' texts. The list hands a row's text only to a buffer in its own
// process's memory: one is made there, where one process can reach
// another's (not through qemu).
std::vector<std::string> RowTexts(HWND list, int rows) {
  std::vector<std::string> texts;
  DWORD id = 0;
  GetWindowThreadProcessId(list, &id);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
  EXPECT_NE(process, nullptr) << "step: open the launcher's process: error " << GetLastError();
  if (!process) return texts;
  constexpr int kText = 256;
  auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + kText,
                                                   MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  EXPECT_NE(remote, nullptr) << "step: a buffer in the launcher: error " << GetLastError();
  for (int row = 0; remote && row < rows; ++row) {
    LVITEMA item = {};
    item.cchTextMax = kText;
    item.pszText = remote + sizeof(LVITEMA);
    char text[kText] = {};
    if (!WriteProcessMemory(process, remote, &item, sizeof item, nullptr)) {
      ADD_FAILURE() << "step: row " << row << " asked of the launcher: error " << GetLastError();
      break;
    }
    const auto n = SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                reinterpret_cast<LPARAM>(remote));
    if (!ReadProcessMemory(process, item.pszText, text, kText - 1, nullptr)) {
      ADD_FAILURE() << "step: row " << row << " read from the launcher: error " << GetLastError();
      break;
    }
    texts.emplace_back(text, static_cast<size_t>(std::max<LRESULT>(0, n)));
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return texts;
}

// Posted in this order, so that each reaches the window after the one
// before: keys to the list, clicks on boxes, then Start or the close box.
void PostKey(HWND list, WPARAM key) {
  PostMessageW(list, WM_KEYDOWN, key, 1);
  PostMessageW(list, WM_KEYUP, key, 0xC0000001);
}

class SizeScreens : public testing::Test {
 protected:
  void SetUp() override {
    // The premise, made by the script: this process's screen is the one named.
    const char* named = std::getenv("QV4_TEST_SCREEN");
    ASSERT_NE(named, nullptr) << "run by launch_size_screens_test.py, which makes the screen";
    screen_ = named;
    const std::string seen = std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                             std::to_string(GetSystemMetrics(SM_CYSCREEN));
    ASSERT_EQ(seen, screen_) << "the screen is not the one the script made";
    const char* dpi = std::getenv("QV4_TEST_DPI");
    ASSERT_NE(dpi, nullptr) << "run by launch_size_screens_test.py, which sets the DPI";
    dpi_ = std::atoi(dpi);
    HDC desktop = GetDC(nullptr);
    const int logpixels = GetDeviceCaps(desktop, LOGPIXELSX);
    ReleaseDC(nullptr, desktop);
    ASSERT_EQ(logpixels, dpi_) << "set-up: the prefix's LogPixels did not reach Wine's session";
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ASSERT_EQ(std::to_string(work.right - work.left) + "x" + std::to_string(work.bottom - work.top),
              screen_)
        << "a screen without a window manager has no taskbar: its work area is all of it";

    folder_ = root_ / L"Program Files (x86)" / L"QV4 Game \u2605 \u0418\u0433\u0440\u0430";
    fs::create_directories(folder_);
    fs::copy_file(FromBuild(QV4_STAND_IN), folder_ / kGame);
    fs::copy_file(FromBuild(QV4_LAUNCHER), folder_ / "qv4.exe");
    fs::copy_file(FromBuild(QV4_PATCH_DLL), folder_ / "qv4_patch.dll");
  }

  // The launcher in the game's place; `act` answers its size window after
  // what it shows is noted.
  LauncherRun Run(Seen* seen, const std::function<void(HWND)>& act,
                  const std::map<std::wstring, std::wstring>& environment = {}) {
    LauncherStart start;
    start.line = L"\"" + (folder_ / "qv4.exe").wstring() + L"\" -window";
    start.folder = folder_;
    start.environment = environment;
    start.environment[L"QV4_GAME_EXIT"] = L"3";
    start.error_file = root_ / "stderr.txt";
    start.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    start.on_size_window = [this, seen, &act](HWND window) {
      HWND list = ListOf(window);
      seen->shown = true;
      seen->rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      seen->selected = static_cast<int>(
          SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      seen->lockmouse = SendMessageW(BoxOf(window, L"Keep the mouse in the game"), BM_GETCHECK, 0,
                                     0) == BST_CHECKED;
      seen->asksize =
          SendMessageW(BoxOf(window, L"Ask on every start"), BM_GETCHECK, 0, 0) == BST_CHECKED;
      seen->label = ToUtf8(WindowText(FindWindowExW(window, nullptr, L"Static", nullptr)));
      if (GameStartsPatched()) seen->texts = RowTexts(list, seen->rows);
      // Through qemu the launcher cannot patch a game, and its try to
      // load the library into one ends only at its time limit: with the
      // game's program gone once the window has shown, Windows refuses the
      // start at once, after all this test looks at.
      if (!GameStartsPatched()) fs::rename(folder_ / kGame, folder_ / kGameAway);
      act(window);
    };
    const LauncherRun run = RunLauncher(start);
    if (fs::exists(folder_ / kGameAway)) fs::rename(folder_ / kGameAway, folder_ / kGame);
    return run;
  }

  static constexpr const char* kGame = "QV4-original.exe";
  static constexpr const char* kGameAway = "QV4-original.away";

  std::string Settings() const { return FileBytes(folder_ / "qv4.ini"); }
  void WriteSettings(const std::string& text) const {
    std::ofstream(folder_ / "qv4.ini", std::ios::binary) << text;
  }

  std::string screen_;
  int dpi_ = 0;
  TempDir dir_;
  const fs::path root_ = dir_.Path();
  fs::path folder_;
};

// Keys to the list, then clicks on the boxes named, then Start.
std::function<void(HWND)> Choose(std::vector<WPARAM> keys, std::vector<const wchar_t*> boxes) {
  return [keys, boxes](HWND window) {
    for (WPARAM key : keys) PostKey(ListOf(window), key);
    for (const wchar_t* box : boxes) PostMessageW(BoxOf(window, box), BM_CLICK, 0, 0);
    PostMessageW(BoxOf(window, L"Start"), BM_CLICK, 0, 0);
  };
}

void Close(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

const char kKeys[] = "[Controls]\r\nKey65=66\r\n";

struct Choice {
  std::vector<WPARAM> keys;
  std::vector<const wchar_t*> boxes;
  std::map<std::wstring, std::wstring> environment;
  std::string file;  // qv4.ini after Start
  // What the window showed on that start.
  int selected;
  bool lockmouse, asksize;
};

struct ScreenCase {
  std::vector<std::string> rows;  // on the first start
  std::vector<Choice> starts;     // one after the other
  int selected_at_last;           // when the window opens once more
  bool lockmouse_at_last, asksize_at_last;
};

const wchar_t kLock[] = L"Keep the mouse in the game";
const wchar_t kAsk[] = L"Ask on every start";

const std::map<std::string, ScreenCase>& Cases() {
  static const std::map<std::string, ScreenCase> cases = {
      // Full screen is the sharp 2x; with the box the next start asks
      // without the variable; then a window with the mouse kept.
      {"1280x1024",
       {{"Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)", "800 x 600", "1024 x 768",
         "1280 x 960  (sharp, 2x)  (largest that fits)"},
        {{{VK_HOME},
          {kAsk},
          {},
          std::string(kKeys) +
              "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\nfullscreen=1\r\nasksize=1\r\n",
          3,
          false,
          false},
         {{VK_END},
          {kLock, kAsk},
          {},
          std::string(kKeys) + "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\nfullscreen=0\r\n"
                               "asksize=0\r\nlockmouse=1\r\n",
          0,
          true,
          true}},
        4,
        true,
        false}},
      // Full screen at 1440 x 1080 with the mouse free, then the window of
      // that size, the mouse left free.
      {"1920x1080",
       {{"Full screen, 1440 x 1080", "Full screen, sharp: 1280 x 960, 2x", "640 x 480  (sharp, 1x)",
         "800 x 600", "1024 x 768", "1280 x 960  (sharp, 2x)", "1440 x 1080  (largest that fits)"},
        {{{VK_HOME},
          {kLock},
          {},
          std::string(kKeys) +
              "\r\n[settings]\r\nwidth=1440\r\nheight=1080\r\nfullscreen=1\r\nlockmouse=0\r\n",
          4,
          false,
          false},
         {{VK_END},
          {},
          {{L"QV4_ASK_SIZE", L"1"}},
          std::string(kKeys) +
              "\r\n[settings]\r\nwidth=1440\r\nheight=1080\r\nfullscreen=0\r\nlockmouse=0\r\n",
          0,
          false,
          false}},
        6,
        false,
        false}},
  };
  return cases;
}

TEST_F(SizeScreens, TheRowsOfThisScreenWhatStartWritesAndWhatTheWindowShowsAgain) {
  const auto found = Cases().find(screen_);
  ASSERT_NE(found, Cases().end()) << "no case for the screen " << screen_;
  const ScreenCase& c = found->second;
  WriteSettings(kKeys);  // a first start: no size yet

  for (size_t i = 0; i < c.starts.size(); ++i) {
    SCOPED_TRACE("start " + std::to_string(i + 1));
    const Choice& choice = c.starts[i];
    Seen seen;
    const LauncherRun run = Run(&seen, Choose(choice.keys, choice.boxes), choice.environment);
    ASSERT_TRUE(seen.shown);
    if (i == 0) {
      EXPECT_EQ(seen.label, "Size of the game's window:");
      EXPECT_EQ(seen.rows, static_cast<int>(c.rows.size()));
      if (GameStartsPatched()) {
        EXPECT_EQ(seen.texts, c.rows);
      }
    }
    EXPECT_EQ(seen.selected, choice.selected);
    EXPECT_EQ(seen.lockmouse, choice.lockmouse);
    EXPECT_EQ(seen.asksize, choice.asksize);
    EXPECT_EQ(Settings(), choice.file);
    if (GameStartsPatched()) {
      EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
      EXPECT_EQ(run.exit_code, 3u);
    }
  }

  // Once more, asked by the file or the variable: the window shows what
  // the file holds; its close box writes nothing.
  const std::string before = Settings();
  Seen seen;
  const LauncherRun run = Run(&seen, Close, {{L"QV4_ASK_SIZE", L"1"}});
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(run.exit_code, 111u);
  EXPECT_EQ(seen.selected, c.selected_at_last);
  EXPECT_EQ(seen.lockmouse, c.lockmouse_at_last);
  EXPECT_EQ(seen.asksize, c.asksize_at_last);
  if (GameStartsPatched()) {
    ASSERT_EQ(seen.texts.size(), c.rows.size());
    ASSERT_GE(seen.selected, 0);
    EXPECT_EQ(seen.texts[static_cast<size_t>(seen.selected)],
              c.rows[static_cast<size_t>(c.selected_at_last)]);
  }
  EXPECT_EQ(Settings(), before);
}

// "dpiaware=0" leaves the game unaware. At 96 dpi its pixels are still the
// monitor's and the rows this screen's; above, Windows scales the game, and
// the window offers the monitor at 96 dpi, marks nothing sharp and says so.
TEST_F(SizeScreens, WithDpiAwareOffTheRowsAreScaledWhereTheScreenIs) {
  const std::map<std::string, std::vector<std::string>> scaled_rows = {
      {"1920x1080",
       {"Full screen, 960 x 720", "640 x 480", "800 x 600  (largest that fits)",
        "1024 x 768  (set now)"}},
  };
  const bool scaled = dpi_ != 96;
  const auto found = scaled ? scaled_rows.find(screen_) : scaled_rows.end();
  ASSERT_TRUE(!scaled || found != scaled_rows.end()) << "no scaled case for " << screen_;
  const std::vector<std::string>& rows = scaled ? found->second : Cases().at(screen_).rows;
  WriteSettings(std::string(kKeys) + "\r\n[settings]\r\ndpiaware=0\r\n");
  const std::string before = Settings();

  Seen seen;
  const LauncherRun run = Run(&seen, Close);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(run.exit_code, 111u);
  EXPECT_EQ(seen.label,
            scaled ? "Size of the game's window (scaled):" : "Size of the game's window:");
  EXPECT_EQ(seen.rows, static_cast<int>(rows.size()));
  if (GameStartsPatched()) {
    EXPECT_EQ(seen.texts, rows);
  }
  EXPECT_EQ(Settings(), before);
}

}  // namespace
