// The launcher on the real system: stand-in games that never load the
// library themselves, started every way a player starts the game, and every
// refusal with its code, its box, its line on standard error, no game
// process left and none of the game's code run.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit_files.h"
#include "launcher_run.h"
#include "pe_image.h"
#include "start_log.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// Built beside this test (see CMakeLists.txt).
const std::wstring kLauncher = FromBuild(QV4_LAUNCHER);
const std::wstring kLibrary = FromBuild(QV4_PATCH_DLL);
const std::wstring kGame = FromBuild(QV4_STAND_IN);
const std::wstring kOtherBuild = FromBuild(QV4_OTHER_BUILD);
const std::wstring kOtherProgram = FromBuild(QV4_OTHER_PROGRAM);
const std::wstring kNullLibrary = FromBuild(QV4_NULL_LIBRARY);
const std::wstring kRefusingLibrary = FromBuild(QV4_REFUSING_LIBRARY);
const std::wstring kSizesOnlyLibrary = FromBuild(QV4_SIZES_ONLY_LIBRARY);
const std::wstring kNeedsDependency = FromBuild(QV4_NEEDS_DEPENDENCY);

// Every wait of this test is bounded and, when it runs out, names the step
// that did not end: a launcher run gets kRunLimit, and all of them together
// stay within kBudget, below ctest's limit for the whole program (300 s) by
// more than Wine's start-up, so a hang is reported here, with its step, and
// not as ctest's bare timeout.
constexpr auto kRunLimit = std::chrono::seconds(90);
constexpr auto kBudget = std::chrono::seconds(240);
const auto kProgramStart = std::chrono::steady_clock::now();

std::chrono::steady_clock::time_point Deadline(std::chrono::seconds limit) {
  return std::min(std::chrono::steady_clock::now() + limit, kProgramStart + kBudget);
}

// The names the stand-ins run under; none may be left after a refusal.
const wchar_t* const kGameNames[] = {L"qv4game.exe", L"oldbuild.exe", L"qv4 copy.exe",
                                     L"QV4Controls.exe"};

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::vector<std::wstring> GameProcesses() {
  std::vector<std::wstring> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
    for (const wchar_t* name : kGameNames)
      if (Lower(entry.szExeFile) == Lower(name)) found.push_back(entry.szExeFile);
  CloseHandle(snapshot);
  return found;
}

// A run, and the game processes there were while its box showed.
struct LaunchRun : LauncherRun {
  std::vector<std::wstring> games_at_box;
  std::string log_at_box;  // the start log, read while the box showed
};

std::map<std::string, std::wstring> ReadRecord(const fs::path& file) {
  std::map<std::string, std::wstring> record;
  std::istringstream in(FileBytes(file));
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) record[line.substr(0, eq)] = FromUtf8(line.substr(eq + 1));
  }
  return record;
}

// A player's qv4.ini: the editor's 40 keys, and the size when given.
std::string PlayerSettings(const char* settings) {
  std::string text = "[Controls]\r\n";
  for (int i = 0; i < 40; ++i)
    text +=
        "Key" + std::to_string(65 + i % 26 + (i / 26) * 47) + "=" + std::to_string(66 + i) + "\r\n";
  return text + "\r\n" + settings;
}

class Launch : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = fs::path(temp) / ("qv4 launch " + std::to_string(GetCurrentProcessId()) + "-" +
                              testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    record_ = root_ / "record.txt";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void Copy(const std::wstring& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  static void Write(const fs::path& to, const std::string& text) {
    fs::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary) << text;
  }
  // The launcher with the library beside it.
  fs::path Kit(const fs::path& folder) {
    Copy(kLauncher, folder / "QV4Launcher.exe");
    Copy(kLibrary, folder / "qv4_patch.dll");
    return folder / "QV4Launcher.exe";
  }
  // The launcher inherits every inheritable handle of the test's, among
  // them one to a file of known text, whose value the game is told: the
  // game must inherit none of the launcher's.
  LaunchRun Go(const fs::path& launcher, const std::wstring& arguments, const fs::path& folder,
               int game_exit = 0, const std::function<void(HWND)>& on_size_window = {}) {
    std::wstring line = L"\"" + launcher.wstring() + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    const fs::path marker = root_ / "launcher's handle.txt";
    Write(marker, "a handle of the launcher's");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE handle = CreateFileW(marker.wstring().c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << "step: open " << marker;
    // A standard error file of its own for each run: nothing of an earlier
    // run's can hold it or be read from it.
    LaunchRun run;
    LauncherStart start;
    start.program = launcher.wstring();
    start.line = line;
    start.folder = folder;
    start.environment = {
        {L"QV4_GAME_RECORD", record_.wstring()},
        {L"QV4_GAME_EXIT", std::to_wstring(game_exit)},
        {L"QV4_GAME_PROBE", L"probe value with spaces"},
        {L"QV4_GAME_HANDLE", std::to_wstring(reinterpret_cast<uintptr_t>(handle))}};
    start.error_file = root_ / ("stderr " + std::to_string(++runs_) + ".txt");
    start.show = SW_SHOWMAXIMIZED;  // a shortcut's "Run: Maximized"
    start.on_size_window = on_size_window;
    start.at_box = [this, &run] {
      run.games_at_box = GameProcesses();
      if (!log_.empty()) run.log_at_box = FileBytes(log_);
    };
    start.deadline = Deadline(kRunLimit);
    static_cast<LauncherRun&>(run) = RunLauncher(start);
    CloseHandle(handle);
    return run;
  }

  fs::path root_, record_;
  fs::path log_;  // the start log to read while a box shows
  int runs_ = 0;
};

// The game ran patched: the sizes and the routines were in its sites before
// its own main read them.
void ExpectPatched(const std::map<std::string, std::wstring>& record, int width, int height,
                   const fs::path& library) {
  std::wistringstream sites(record.at("sites"));
  uint32_t site[4] = {};
  sites >> site[0] >> site[1] >> site[2] >> site[3];
  EXPECT_EQ(site[0], static_cast<uint32_t>(height));
  EXPECT_EQ(site[1], static_cast<uint32_t>(width));
  EXPECT_EQ(site[2], static_cast<uint32_t>(width));
  EXPECT_EQ(site[3], static_cast<uint32_t>(height));
  EXPECT_EQ(Lower(record.at("site5")), Lower(library.wstring()));
  EXPECT_EQ(Lower(record.at("site6")), Lower(library.wstring()));
  // Patched already at the game's very first code, its entry point: the
  // game was resumed only after the load. The process was brought up by
  // the launcher's loading thread while the game's own main thread waited.
  EXPECT_EQ(record.at("entry"), record.at("sites")) << "sites at the game's entry point";
  EXPECT_EQ(record.at("attach"), L"another thread") << "the thread that brought the game up";
  // No handle of the launcher's reached the game.
  EXPECT_EQ(record.at("handle"), L"-") << "read through a handle of the launcher's";
}

TEST_F(Launch, StartsTheGameByPathPatchedWithItsArgumentsFolderAndExitCode) {
  // The launcher one folder deeper than the current folder: a relative
  // path read from the launcher's folder finds no game there.
  const fs::path kit = root_ / "Tools" / "Launcher Kit";
  const fs::path launcher = Kit(kit);
  const fs::path games = root_ / "Games" / "QV4 Gold (x86)";
  Copy(kGame, games / "qv4game.exe");
  Write(games / "qv4.ini", PlayerSettings("[settings]\r\nwidth=1280\r\nheight=960\r\n"));
  const fs::path elsewhere = root_ / "Elsewhere";
  fs::create_directories(elsewhere);
  const std::wstring arguments = L"-window \"two words\" \"a \\\"quote\\\"\" tail\\\\";

  struct Case {
    const char* name;
    std::wstring game;  // as given on the command line
    int exit_code;
  };
  const Case cases[] = {
      // A shortcut's target, relative to the launcher's current folder (not
      // to the launcher's own: from there, the same text leads nowhere).
      {"relative path", L"\"..\\Games\\QV4 Gold (x86)\\qv4game.exe\"", 42},
      // Steam's %command%: the full path, quoted.
      {"Steam", L"\"" + (games / "qv4game.exe").wstring() + L"\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(record_);
    const LaunchRun run = Go(launcher, c.game + L" " + arguments, elsewhere, c.exit_code);
    EXPECT_FALSE(run.box_shown) << std::string(run.box_text.begin(), run.box_text.end());
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(c.exit_code));
    EXPECT_EQ(run.processes_made, 1u) << "the game, and nothing else";
    ASSERT_TRUE(fs::exists(record_));
    const auto record = ReadRecord(record_);
    ExpectPatched(record, 1280, 960, kit / "qv4_patch.dll");
    EXPECT_EQ(Lower(record.at("cwd")), Lower(games.wstring()));
    EXPECT_EQ(record.at("cmdline"), L"\"" + (games / "qv4game.exe").wstring() + L"\" " + arguments);
    EXPECT_EQ(record.at("arg1"), L"-window");
    EXPECT_EQ(record.at("arg2"), L"two words");
    EXPECT_EQ(record.at("arg3"), L"a \"quote\"");
    EXPECT_EQ(record.at("arg4"), L"tail\\\\");
    EXPECT_EQ(record.count("arg5"), 0u);
    EXPECT_EQ(record.at("probe"), L"probe value with spaces");
    EXPECT_EQ(record.at("show"), std::to_wstring(SW_SHOWMAXIMIZED));
  }
}

TEST_F(Launch, DoubleClickedFindsTheOneBuildAmongDecoys) {
  const fs::path folder = root_ / "Program Files (x86)" / "QV4";
  const fs::path launcher = Kit(folder);
  Copy(kGame, folder / "qv4game.exe");
  // The kit's own name on a copy of the game: passed over by name.
  Copy(kGame, folder / "QV4Controls.exe");
  Write(folder / "setup.exe", "This is a text file that someone named setup.exe\r\n");
  Copy(kOtherProgram, folder / "other.exe");
  Copy(kOtherBuild, folder / "oldbuild.exe");
  PeImage other_bitness;
  other_bitness.machine = sizeof(void*) == 8 ? 0x014C : 0x8664;
  other_bitness.pe32_plus = sizeof(void*) == 4;
  other_bitness.characteristics = 0x0022;
  Write(folder / "qv4 other bitness.exe", other_bitness.Bytes());
  // Only the width set: no window asks first, the height is the default.
  Write(folder / "qv4.ini", PlayerSettings("[settings]\r\nwidth=1024\r\n"));

  // Explorer starts it in its own folder; a shortcut may start it elsewhere.
  for (const fs::path& from : {folder, root_}) {
    fs::remove(record_);
    const LaunchRun run = Go(launcher, L"", from, 7);
    EXPECT_FALSE(run.box_shown) << std::string(run.box_text.begin(), run.box_text.end());
    EXPECT_EQ(run.exit_code, 7u);
    ASSERT_TRUE(fs::exists(record_));
    const auto record = ReadRecord(record_);
    ExpectPatched(record, 1024, 768, folder / "qv4_patch.dll");
    EXPECT_EQ(Lower(record.at("cwd")), Lower(folder.wstring()));
    EXPECT_EQ(record.at("cmdline"), L"\"" + (folder / "qv4game.exe").wstring() + L"\"");
  }
}

// Keys as the list gets them from the keyboard.
void PressIn(HWND window, std::initializer_list<WORD> keys) {
  HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
  ASSERT_NE(list, nullptr);
  for (WORD key : keys) {
    PostMessageW(list, WM_KEYDOWN, key, 1);
    PostMessageW(list, WM_KEYUP, key, 0xC0000001);
  }
}

int SelectedRow(HWND window) {
  HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
  return static_cast<int>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

TEST_F(Launch, TheFirstStartAsksForTheSizeThenStartsWithItAndTheNextGoesStraightOn) {
  // Named outside any code page: the size is written where it is read.
  const fs::path folder = root_ / L"QV4 \u2605 \u0418\u0433\u0440\u0430";
  const fs::path launcher = Kit(folder);
  Copy(kGame, folder / "qv4game.exe");
  const std::string before = PlayerSettings("");
  Write(folder / "qv4.ini", before);

  // Esc starts nothing and writes nothing.
  LaunchRun run = Go(launcher, L"", folder, 5, [](HWND window) { PressIn(window, {VK_ESCAPE}); });
  EXPECT_TRUE(run.size_window_shown);
  EXPECT_EQ(run.exit_code, 111u);
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_TRUE(GameProcesses().empty());
  EXPECT_EQ(FileBytes(folder / "qv4.ini"), before);

  // On a 1280 x 1024 screen: full screen at 1280 x 960, then the windows
  // 640 x 480 up to 1280 x 960, 1024 x 768 chosen.
  int rows = 0, selected = -1;
  bool list_focused = false;
  run = Go(launcher, L"", folder, 5, [&](HWND window) {
    HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
    rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    selected = SelectedRow(window);
    // The focus comes with the window's activation, which a loaded machine
    // may deliver late.
    for (int wait = 0; wait < 50 && !list_focused; ++wait) {
      GUITHREADINFO gui = {};
      gui.cbSize = sizeof gui;
      list_focused = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) &&
                     gui.hwndFocus == list;
      if (!list_focused) Sleep(100);
    }
    PressIn(window, {VK_DOWN, VK_RETURN});
  });
  EXPECT_TRUE(list_focused);
  EXPECT_TRUE(run.size_window_shown);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(FileBytes(folder / "qv4.ini"),
            before + "\r\n[settings]\r\nwidth=1280\r\nheight=960\r\n");
  if (GameStartsPatched()) {
    EXPECT_FALSE(run.box_shown);
    EXPECT_EQ(run.exit_code, 5u);
    ASSERT_TRUE(fs::exists(record_));
    ExpectPatched(ReadRecord(record_), 1280, 960, folder / "qv4_patch.dll");
  }

  // The size is set now: straight to the game.
  fs::remove(record_);
  run = Go(launcher, L"", folder, 6);
  EXPECT_FALSE(run.size_window_shown);
  if (!GameStartsPatched()) return;
  EXPECT_EQ(run.exit_code, 6u);
  ASSERT_TRUE(fs::exists(record_));
  ExpectPatched(ReadRecord(record_), 1280, 960, folder / "qv4_patch.dll");
}

// A file's Unix path, from Wine.
std::string UnixPath(const fs::path& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!to_unix) return "";
  char* unix_path = to_unix(path.wstring().c_str());
  if (!unix_path) return "";
  std::string text = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return text;
}

// The full path of `process`'s program; empty when it cannot be read.
std::wstring ImageOf(DWORD process) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (!handle) return L"";
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(handle, 0, path.data(), &size)) size = 0;
  CloseHandle(handle);
  path.resize(size);
  return path;
}

// What a Linux-side start ended with: its exit code (-1: none within the
// limit) and whether its size window showed.
struct LinuxRun {
  int exit_code = -1;
  bool size_window_shown = false;
  std::wstring standard_error;
};

// Starts `launcher` (by its Unix path) from Linux, `wine <launcher> <game>`,
// as a shell, Lutris or Heroic starts it: the one way a program whose path
// is MAX_PATH long or longer starts at all, since Wine's CreateProcess
// refuses it. Closes its size window with Esc and answers a box. Then
// removes `remove` from the Linux side: Wine's own calls cannot reach into
// such a folder.
LinuxRun StartFromLinux(const fs::path& root, const std::string& launcher, const std::wstring& game,
                        const fs::path& remove) {
  LinuxRun run;
  const fs::path code = root / "linux exit code.txt", error = root / "linux stderr.txt";
  fs::remove(code);
  auto quoted = [](const std::string& text) { return "'" + text + "'"; };
  auto variable = [&](const wchar_t* name) {
    wchar_t value[32768] = {};
    return GetEnvironmentVariableW(name, value, 32768) ? ToUtf8(value) : std::string();
  };
  std::string script = "export PATH=/usr/bin:/bin\n";
  for (const wchar_t* name :
       {L"WINEPREFIX", L"QV4_LANE", L"QV4_BUILD_TREE", L"DISPLAY", L"XAUTHORITY", L"WINEDEBUG",
        L"WINEDLLOVERRIDES", L"QV4_GAME_RECORD", L"QV4_GAME_EXIT"})
    if (const std::string value = variable(name); !value.empty())
      script += "export " + ToUtf8(name) + "=" + quoted(value) + "\n";
  script += quoted(QV4_WINE_RUN) + " " + quoted(launcher) + " " + quoted(ToUtf8(game)) + " 2>" +
            quoted(UnixPath(error)) + "\ncode=$?\nrm -rf " + quoted(UnixPath(remove)) +
            "\necho $code >" + quoted(UnixPath(code)) + ".part && mv " + quoted(UnixPath(code)) +
            ".part " + quoted(UnixPath(code)) + "\n";
  const fs::path script_file = root / "start from linux.sh";
  std::ofstream(script_file, std::ios::binary) << script;
  std::wstring line = L"/bin/sh \"" + FromUtf8(UnixPath(script_file)) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // Wine runs a Unix program without waiting for it: its end is the file.
  if (!CreateProcessW(L"/bin/sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    ADD_FAILURE() << "step: start /bin/sh: error " << GetLastError();
    return run;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  const auto deadline = Deadline(kRunLimit);
  const std::wstring name = fs::path(FromUtf8(launcher)).filename().wstring();
  const std::wstring here = Lower(root.wstring() + L"\\");
  while (!fs::exists(code) && std::chrono::steady_clock::now() < deadline) {
    Sleep(100);
    // The launcher's windows, by its process: of its name, and its program
    // in this test's folder. Other tests' launchers, of the same name, show
    // at the same time, and an Esc would end theirs.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
      if (Lower(entry.szExeFile) != Lower(name) ||
          Lower(ImageOf(entry.th32ProcessID)).rfind(here, 0) != 0)
        continue;
      if (HWND size = WindowOf(entry.th32ProcessID, L"QV4 Launcher Size Form"); size) {
        if (!run.size_window_shown) Sleep(300);  // until it serves its events
        run.size_window_shown = true;
        PressIn(size, {VK_ESCAPE});
      }
      if (HWND box = WindowOf(entry.th32ProcessID, L"#32770"); box)
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    CloseHandle(snapshot);
  }
  EXPECT_TRUE(fs::exists(code)) << "step: the launcher started from Linux did not end";
  if (fs::exists(code)) run.exit_code = std::stoi(FileBytes(code));
  run.standard_error = FromUtf8(FileBytes(error));
  return run;
}

// Records as earlier starts left them, `bytes` in all, each whole; the
// first one's head says "oldest".
std::string EarlierRecords(size_t bytes) {
  std::string log;
  for (int n = 0; log.size() < bytes; ++n) {
    std::string record = "== " + std::string(n ? "earlier start " : "oldest start ") +
                         std::to_string(n) + "\r\narguments: " + std::string(n % 500, 'a') +
                         "\r\noutcome: the game ran 1.0 s, exit code 0 (0x0)\r\n\r\n";
    if (log.size() + record.size() > bytes) break;
    log += record;
  }
  return log;
}

// A log of `earlier` records after one start that cut it back: what stayed
// of them is their end, whole, from a head on, and the newest record
// follows; that record.
std::string NewestAfterCut(const std::string& earlier, const std::string& after) {
  EXPECT_EQ(after.find("oldest start"), std::string::npos) << "the oldest record went";
  const size_t newest = after.rfind("\r\n\r\n== ") + 4;
  EXPECT_NE(newest, std::string::npos + 4);
  if (newest == std::string::npos + 4) return "";
  const std::string kept = after.substr(0, newest);
  EXPECT_GE(earlier.size(), kept.size());
  EXPECT_EQ(earlier.substr(earlier.size() - std::min(earlier.size(), kept.size())), kept);
  EXPECT_EQ(kept.rfind("== earlier start ", 0), 0u) << kept.substr(0, 80);
  return after.substr(newest);
}

// The start log after a start of the game, in a log already at its bound:
// the oldest records went whole, the earlier ones stayed as they were, and
// the newest says what the start found, from how it was started to how the
// game ended. Then in a game's folder that takes no new file: no log is
// made, the log there grows in place past its bound (no earlier byte
// changed) and is cut back past twice it; and with the log itself
// unwritable. The game starts all the same, and no box shows.
TEST_F(Launch, TheStartLogRecordsEachStartWithinItsBoundAndNeverStopsOne) {
  const fs::path kit = root_ / "Launcher Kit";
  const fs::path launcher = Kit(kit);
  const fs::path games = root_ / "Spiele" / "QV4 Gold (x86)";
  Copy(kGame, games / "qv4game.exe");
  Write(games / "qv4.ini",
        PlayerSettings("[settings]\r\nwidth=1280\r\nheight=960\r\nfullscreen=1\r\n"));
  const fs::path log = games / kit_files::kStartLog;
  const std::string earlier = EarlierRecords(start_log::kBound - 100);
  Write(log, earlier);
  const std::wstring arguments = L"-window \"two words\"";
  const std::wstring line = L"\"" + (games / "qv4game.exe").wstring() + L"\" " + arguments;

  LaunchRun run = Go(launcher, line, root_, 7);
  EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
  EXPECT_EQ(run.exit_code, 7u);
  ASSERT_TRUE(fs::exists(record_));
  ExpectPatched(ReadRecord(record_), 1280, 960, kit / "qv4_patch.dll");
  const std::string after = FileBytes(log);
  EXPECT_LE(after.size(), start_log::kBound);
  const std::string record = NewestAfterCut(earlier, after);
  for (const std::string& part :
       {std::string("== "), std::string("system: Windows "), std::string("launcher: "),
        std::string("started: by its own name\r\n"), "arguments: " + ToUtf8(line) + "\r\n",
        "game: " + ToUtf8((games / "qv4game.exe").wstring()),
        std::string("game check: the build\r\n"),
        "library: " + ToUtf8((kit / "qv4_patch.dll").wstring()),
        std::string("library check: fits\r\n"), std::string("size: 1280 x 960\r\n"),
        std::string("mode: fullscreen 1, centre unset"),
        std::string("sites: 0x3C0 0x500 0x500 0x3C0 0x"), std::string("outcome: the game ran "),
        std::string(" s, exit code 7 (0x7)\r\n\r\n")})
    EXPECT_NE(record.find(part), std::string::npos) << part << " in " << record;
  EXPECT_NE(record.find(", Wine "), std::string::npos) << record;

  // A folder that takes no new file: no log can be made in it, and the
  // start goes on without a box.
  fs::remove(log);
  std::string why;
  ASSERT_TRUE(MakeFolderReadOnly(ToUtf8(games.wstring()), &why)) << why;
  fs::remove(record_);
  run = Go(launcher, line, root_, 3);
  MakeWritable(ToUtf8(games.wstring()));
  EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
  EXPECT_EQ(run.exit_code, 3u);
  EXPECT_TRUE(fs::exists(record_)) << "the game ran";
  EXPECT_FALSE(fs::exists(log));

  // The log there, in a folder that takes no new file: written in place.
  // At its bound, the record is added at the end; past twice it, the log
  // is cut back to its bound.
  for (const size_t bytes : {start_log::kBound - 100, start_log::kInPlaceBound - 100}) {
    SCOPED_TRACE(bytes);
    const std::string old = EarlierRecords(bytes);
    Write(log, old);
    ASSERT_TRUE(MakeFolderReadOnly(ToUtf8(games.wstring()), &why)) << why;
    fs::remove(record_);
    run = Go(launcher, line, root_, 5);
    MakeWritable(ToUtf8(games.wstring()));
    EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
    EXPECT_EQ(run.exit_code, 5u);
    EXPECT_TRUE(fs::exists(record_)) << "the game ran";
    const std::string grown = FileBytes(log);
    std::string added;
    if (bytes < start_log::kBound) {
      EXPECT_GT(grown.size(), start_log::kBound);
      EXPECT_LE(grown.size(), start_log::kInPlaceBound);
      EXPECT_TRUE(grown.compare(0, old.size(), old) == 0) << "an earlier byte changed";
      added = grown.substr(std::min(old.size(), grown.size()));
      EXPECT_EQ(added.rfind("== ", 0), 0u) << added;
    } else {
      EXPECT_LE(grown.size(), start_log::kBound);
      added = NewestAfterCut(old, grown);
    }
    EXPECT_NE(added.find("started: by its own name\r\n"), std::string::npos) << added;
    const std::string end = " s, exit code 5 (0x5)\r\n\r\n";
    EXPECT_TRUE(added.size() > end.size() && added.substr(added.size() - end.size()) == end)
        << added;
  }

  // The log there but not to be replaced: marked read-only, or held open by
  // another program that lets others read it and no more, or nothing at
  // all. The start goes on without a box, and the log and its folder are
  // left as they were.
  const auto names = [&games] {
    std::vector<std::wstring> in;
    for (const auto& entry : fs::directory_iterator(games)) in.push_back(entry.path().filename());
    std::sort(in.begin(), in.end());
    return in;
  };
  Write(log, earlier);
  const std::vector<std::wstring> before = names();
  struct Refusal {
    const char* what;
    bool read_only;
    DWORD share;  // of the other program's handle
  };
  for (const Refusal& c :
       {Refusal{"read-only", true, 0}, Refusal{"held, readable", false, FILE_SHARE_READ},
        Refusal{"held, closed to all", false, 0}}) {
    SCOPED_TRACE(c.what);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.read_only) {
      ASSERT_TRUE(SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      held = CreateFileW(log.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
      // The premise: no file can be put in the log's place while it is held.
      const fs::path probe = games / "probe.tmp";
      Write(probe, "x");
      const bool replaced = MoveFileExW(probe.c_str(), log.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
      fs::remove(probe);
      ASSERT_FALSE(replaced) << "set-up: the held log could be replaced";
    }
    fs::remove(record_);
    run = Go(launcher, line, root_, 4);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
    EXPECT_EQ(run.exit_code, 4u);
    EXPECT_TRUE(fs::exists(record_)) << "the game ran";
    EXPECT_EQ(FileBytes(log), earlier);
    EXPECT_EQ(names(), before) << "no file left beside the log";
  }
}

// The launcher killed mid-start, its size window showing: the log holds
// every earlier record whole, and nothing of the start that was killed.
TEST_F(Launch, TheStartLogAfterAKillMidStartHoldsEveryEarlierRecordWhole) {
  const fs::path folder = root_ / "QV4 kill";
  const fs::path launcher = Kit(folder);
  Copy(kGame, folder / "qv4game.exe");
  Write(folder / "qv4.ini", PlayerSettings(""));
  const std::string earlier = EarlierRecords(4000);
  Write(folder / kit_files::kStartLog, earlier);
  LaunchRun run = Go(launcher, L"", folder, 0, [](HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
  });
  EXPECT_TRUE(run.size_window_shown);
  EXPECT_EQ(run.exit_code, 9u);
  EXPECT_EQ(FileBytes(folder / kit_files::kStartLog), earlier);
  // The next start, closed at its size window, adds its record whole.
  run = Go(launcher, L"", folder, 0, [](HWND window) { PressIn(window, {VK_ESCAPE}); });
  EXPECT_EQ(run.exit_code, 111u);
  const std::string after = FileBytes(folder / kit_files::kStartLog);
  ASSERT_EQ(after.rfind(earlier, 0), 0u);
  const std::string record = after.substr(earlier.size());
  EXPECT_EQ(record.rfind("== ", 0), 0u) << record;
  EXPECT_NE(record.find("outcome: the size window was closed without Start\r\n\r\n"),
            std::string::npos)
      << record;
}

// The launcher's own path as long as the first buffer it is read into holds
// (MAX_PATH and the closing zero), one longer (Windows cuts it to the
// buffer less one, Wine to the buffer), six longer (either cut reaches the
// stem of its name: it would take itself for the game's stand-in) and far
// longer (a folder of over 400 characters), started with the game's path:
// it finds the game, and the library beside itself.
TEST_F(Launch, ALauncherWhosePathReachesOrPassesMaxPathFindsTheGameAndLibrary) {
  const fs::path games = root_ / "game";
  Copy(kGame, games / "qv4game.exe");
  const std::string settings = PlayerSettings("");
  const fs::path base = root_ / "kits";
  const size_t fixed = (base / "QV4Launcher.exe").wstring().size() + 1;  // and a separator
  for (size_t length :
       {size_t{MAX_PATH}, size_t{MAX_PATH + 1}, size_t{MAX_PATH + 6}, size_t{423}}) {
    SCOPED_TRACE(length);
    ASSERT_GT(length, fixed + 1);
    // Folder names of at most 200 characters each, to make up the length.
    fs::path kit = base;
    for (size_t left = length - fixed; left;) {
      const size_t part = left > 200 ? 200 : left;
      kit /= std::wstring(part - (left > part ? 1 : 0), L'k');
      left -= part;
    }
    const fs::path launcher = Kit(kit);
    ASSERT_EQ(launcher.wstring().size(), length);
    Write(games / "qv4.ini", settings);
    // No size set yet: the window that asks for it shows only once the game
    // and the library are found. Esc ends it and writes nothing.
    const LinuxRun run =
        StartFromLinux(root_, UnixPath(launcher), (games / "qv4game.exe").wstring(), base);
    EXPECT_TRUE(run.size_window_shown) << ToUtf8(run.standard_error);
    EXPECT_EQ(run.exit_code, 111);
    EXPECT_EQ(FileBytes(games / "qv4.ini"), settings);
  }
}

// A DLL of the other bitness than this flavour's games: what a 64-bit
// qv4_patch.dll is to the 32-bit launcher.
std::string OtherBitnessDll() {
  PeImage dll;
  dll.image_base = 0x10000000;
  dll.sections = {{0x1000, 0x1000, 0x200}};
  if (sizeof(void*) == 4) {
    dll.machine = 0x8664;
    dll.pe32_plus = true;
    dll.characteristics = 0x2022;
  } else {
    dll.characteristics = 0x2102;
  }
  return dll.Bytes();
}

constexpr int kRefusedStart = -1;

TEST_F(Launch, EveryRefusalSaysWhyEndsWithItsCodeAndLeavesNoGame) {
  struct Case {
    const char* name;
    void (*setup)(const fs::path& kit, const fs::path& games);
    std::wstring game;  // relative to `games`; empty: no argument
    DWORD code;
    std::vector<std::wstring> says;
    // The processes the launcher made: the game's (ended) for a refusal
    // after it, none for every refusal before it; kRefusedStart where
    // Windows refused the start (none on Windows; Wine makes a process that
    // ends at once, failing to map the image).
    int made = 0;
    // What the start log's record says beyond the box: the addresses.
    std::vector<std::string> logs = {};
  };

  const Case cases[] = {
      {"the game's file missing",
       [](const fs::path&, const fs::path&) {},
       L"nothere.exe",
       103,
       {L"nothere.exe does not exist"}},
      {"a text file",
       [](const fs::path&, const fs::path& games) {
         Write(games / "setup.exe", "not a program\r\n");
       },
       L"setup.exe",
       104,
       {L"not a 32-bit x86 Windows program", L"not a Windows program"}},
      {"another build",
       [](const fs::path&, const fs::path& games) { Copy(kOtherBuild, games / "oldbuild.exe"); },
       L"oldbuild.exe",
       105,
       {L"not the build", L"another build of the game", L"started directly"},
       0,
       {"game check: window procedure 0x"}},
      {"another program",
       [](const fs::path&, const fs::path& games) { Copy(kOtherProgram, games / "qv4game.exe"); },
       L"qv4game.exe",
       105,
       {L"it is another program"},
       0,
       {"game check: image base 0x", ", the build's 0x"}},
      {"the library missing",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         fs::remove(kit / "qv4_patch.dll");
       },
       L"qv4game.exe",
       106,
       {L"qv4_patch.dll is missing"}},
      // The library's file is read before the game exists: each kind of
      // file in its place is refused without a game process made.
      {"a text under the library's name",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Write(kit / "qv4_patch.dll", "not a library\r\n");
       },
       L"qv4game.exe",
       107,
       {L"is no library the game can load: it is not a program file", L"Nothing was started"}},
      {"a text that begins as a library",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Write(kit / "qv4_patch.dll", "MZ but nothing more");
       },
       L"qv4game.exe",
       107,
       {L"it is cut short"}},
      {"the library cut short",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         const std::string whole = FileBytes(kLibrary);
         Write(kit / "qv4_patch.dll", whole.substr(0, whole.size() / 2));
       },
       L"qv4game.exe",
       107,
       {L"it is cut short"}},
      {"a DLL of the other bitness",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Write(kit / "qv4_patch.dll", OtherBitnessDll());
       },
       L"qv4game.exe",
       107,
       {sizeof(void*) == 4 ? L"it is a 64-bit x86 DLL, and the game needs a 32-bit x86 one"
                           : L"it is a 32-bit x86 DLL, and the game needs a 64-bit x86 one"}},
      {"a program under the library's name",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Copy(kGame, kit / "qv4_patch.dll");
       },
       L"qv4game.exe",
       107,
       {L"it is a program, not a DLL"}},
      // A DLL whose headers pass: the game's loader refuses it.
      {"a library the game cannot load",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Copy(kRefusingLibrary, kit / "qv4_patch.dll");
       },
       L"qv4game.exe",
       107,
       {L"could not load"},
       1},
      {"a wrong library under that name",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Copy(kNullLibrary, kit / "qv4_patch.dll");
       },
       L"qv4game.exe",
       108,
       {L"the patch did not take", L"the window size in the game is 480"},
       1},
      // The sizes right, site 5 in the library, site 6 still in the game's
      // own image: a site that leads into any image but the library's.
      {"a library that leaves site 6 leading into the game",
       [](const fs::path& kit, const fs::path& games) {
         Copy(kGame, games / "qv4game.exe");
         Copy(kSizesOnlyLibrary, kit / "qv4_patch.dll");
       },
       L"qv4game.exe",
       108,
       {L"the patch did not take", L"the game's mouse handling does not lead into qv4_patch.dll."},
       1,
       {"detail: site 6 (0x45733E) holds 0x454340, the library lies at 0x"}},
      // A DLL the game imports is missing: the game ends in Windows' loader,
      // before the sites could be checked, and that is what the box says.
      {"the game ends while Windows loads it",
       [](const fs::path&, const fs::path& games) {
         Copy(kNeedsDependency, games / "qv4game.exe");
       },
       L"qv4game.exe",
       110,
       {L"ended while Windows loaded it"},
       1},
      // Headers that pass the launcher's check, an image Windows will not map.
      {"Windows refuses the program",
       [](const fs::path&, const fs::path& games) {
         std::string file = FileBytes(kGame);
         const uint32_t pe = *reinterpret_cast<const uint32_t*>(&file[0x3C]);
         PeImage::Put32(&file, pe + 24 + 56, 0x1000);  // SizeOfImage below its sections
         Write(games / "qv4game.exe", file);
       },
       L"qv4game.exe",
       109,
       {L"Windows did not start", L"(error 193: ", L"qv4game.exe"},
       kRefusedStart},
      {"no game in the folder",
       [](const fs::path& kit, const fs::path&) {
         Write(kit / "setup.exe", "not a program\r\n");
         Copy(kOtherBuild, kit / "oldbuild.exe");
       },
       L"",
       101,
       {L"There is no game in", L"setup.exe (not a Windows program)",
        L"oldbuild.exe (another build of the game"}},
      {"two builds in the folder",
       [](const fs::path& kit, const fs::path&) {
         Copy(kGame, kit / "qv4game.exe");
         Copy(kGame, kit / "qv4 copy.exe");
       },
       L"",
       102,
       {L"several builds", L"qv4game.exe", L"qv4 copy.exe"}},
  };

  for (const Case& c : cases) {
    // Through qemu, the refusals that come before a game process runs.
    if (!GameStartsPatched() && c.made == 1) continue;
    SCOPED_TRACE(c.name);
    const fs::path kit = root_ / c.name / "kit", games = root_ / c.name / "game folder";
    const fs::path launcher = Kit(kit);
    fs::create_directories(games);
    // A size set, so that no window asks before the start.
    Write(games / "qv4.ini", PlayerSettings("[settings]\r\nwidth=800\r\nheight=600\r\n"));
    c.setup(kit, games);
    fs::remove(record_);
    // The log beside qv4.ini: the game's folder, or the launcher's when no
    // game is named. A record of an earlier start stays before this one's.
    const fs::path log = (c.game.empty() ? kit : games) / kit_files::kStartLog;
    log_ = log;
    const std::string earlier = "== an earlier start\r\nkey: value\r\n\r\n";
    Write(log, earlier);
    const std::wstring argument = c.game.empty() ? L"" : L"\"" + (games / c.game).wstring() + L"\"";
    const LaunchRun run = Go(launcher, argument, root_);

    EXPECT_EQ(run.exit_code, c.code);
    EXPECT_TRUE(run.box_shown);
    EXPECT_EQ(run.box_title, L"QV4 Launcher");
    for (const std::wstring& part : c.says)
      EXPECT_NE(run.box_text.find(part), std::wstring::npos)
          << std::string(part.begin(), part.end()) << " in "
          << std::string(run.box_text.begin(), run.box_text.end());
    // The same words on standard error, in one line.
    EXPECT_NE(run.standard_error.find(L"QV4 Launcher: " + run.box_text), std::wstring::npos)
        << "standard error: " << ToUtf8(run.standard_error) << "\nbox: " << ToUtf8(run.box_text);
    // Every box names the log, which holds the start's record by then.
    EXPECT_NE(
        Lower(run.box_text).find(Lower(L"What the launcher saw is in its log: " + log.wstring())),
        std::wstring::npos)
        << ToUtf8(run.box_text);
    EXPECT_TRUE(run.log_at_box.rfind(earlier, 0) == 0) << run.log_at_box;
    const std::string record =
        run.log_at_box.substr(std::min(earlier.size(), run.log_at_box.size()));
    EXPECT_EQ(record.rfind("== ", 0), 0u) << record;
    EXPECT_NE(record.find("outcome: refused, exit code " + std::to_string(c.code) + "\r\n"),
              std::string::npos)
        << record;
    EXPECT_EQ(record.find("\r\n\r\n"), record.size() - 4) << "one record, whole: " << record;
    for (const std::string& part : c.logs)
      EXPECT_NE(record.find(part), std::string::npos) << part << " in " << record;
    for (const std::wstring& part : c.says)
      EXPECT_NE(FromUtf8(record).find(part), std::wstring::npos)
          << "the box's words in the log: " << ToUtf8(part);
    EXPECT_TRUE(run.games_at_box.empty());
    EXPECT_TRUE(GameProcesses().empty());
    EXPECT_FALSE(fs::exists(record_)) << "the game's own code ran";
    if (c.made != kRefusedStart)
      EXPECT_EQ(run.processes_made, static_cast<unsigned>(c.made)) << "processes made";
    else EXPECT_LE(run.processes_made, 1u) << "processes made";
  }
}

// A library that writes five sites as the real one does and leaves one as
// the game holds it, each of the six in turn: the read-back refuses every
// one by what that site holds, and the game never runs.
TEST_F(Launch, EachSiteLeftUnpatchedAloneIsRefused) {
  const struct {
    int site;
    const wchar_t* says;  // in the box, the player's words
    const char* detail;   // in the log, the site by number and address
  } cases[] = {
      {1, L"the window size in the game is 480 where qv4.ini asks for 600",
       "detail: site 1 (0x45749A) holds 480"},
      {2, L"the window size in the game is 640 where qv4.ini asks for 800",
       "detail: site 2 (0x45749F) holds 640"},
      {3, L"the window size in the game is 640 where qv4.ini asks for 800",
       "detail: site 3 (0x457567) holds 640"},
      {4, L"the window size in the game is 480 where qv4.ini asks for 600",
       "detail: site 4 (0x45757D) holds 480"},
      {5, L"the game's mouse handling does not lead into qv4_patch.dll",
       "detail: site 5 (0x4B9224) holds 0x"},
      {6, L"the game's mouse handling does not lead into qv4_patch.dll",
       "detail: site 6 (0x45733E) holds 0x454340, the library lies at 0x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    const fs::path folder = root_ / ("site " + std::to_string(c.site));
    const fs::path launcher = Kit(folder);
    Copy(kSizesOnlyLibrary, folder / "qv4_patch.dll");
    Write(folder / "qv4_patch.dll.site", std::to_string(c.site));
    Copy(kGame, folder / "qv4game.exe");
    Write(folder / "qv4.ini", PlayerSettings("[settings]\r\nwidth=800\r\nheight=600\r\n"));
    fs::remove(record_);
    const LaunchRun run = Go(launcher, L"", folder);
    EXPECT_EQ(run.exit_code, 108u);
    EXPECT_NE(run.box_text.find(L"the patch did not take"), std::wstring::npos)
        << ToUtf8(run.box_text);
    EXPECT_NE(run.box_text.find(c.says), std::wstring::npos) << ToUtf8(run.box_text);
    const std::string log = FileBytes(folder / kit_files::kStartLog);
    EXPECT_NE(log.find(c.detail), std::string::npos) << log;
    EXPECT_EQ(run.processes_made, 1u) << "the game's, ended";
    EXPECT_TRUE(GameProcesses().empty());
    EXPECT_FALSE(fs::exists(record_)) << "the game's own code ran";
  }
}

}  // namespace
