// The size window's Keys... button with the shipped editor, as a player
// uses it where the launcher stands in the game's place (Proton, Lutris,
// Heroic) and QV4_ASK_SIZE=1 brings the window up: the editor opens while
// the window waits, disabled but served; its OK saves, its Cancel does not;
// the window comes back as it was, and Start then starts the game with the
// editor's keys and the size in the one qv4.ini. No editor in the folder:
// no button; a file under the editor's name that is no program: a box with
// the system's reason, and the window stays.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit_files.h"
#include "launcher_run.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

const wchar_t kEditorClass[] = L"QV4 Controls Main Form";
const char kSettings[] = "[Controls]\r\nKey65=66\r\n[settings]\r\nwidth=800\r\nheight=600\r\n";

// Polls `done` every 100 ms for up to two minutes (a 32-bit program under
// qemu takes seconds to start).
bool Within(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(100);
  }
  return true;
}

// The processes running now that the launcher owning `window` started.
std::vector<DWORD> ChildrenOf(HWND window) {
  DWORD launcher = 0;
  GetWindowThreadProcessId(window, &launcher);
  std::vector<DWORD> children;
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (all == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(all, &entry); more; more = Process32NextW(all, &entry))
    if (entry.th32ParentProcessID == launcher) children.push_back(entry.th32ProcessID);
  CloseHandle(all);
  return children;
}

// The editor's window, of a process that the launcher owning `window`
// started (other tests may show editors of their own meanwhile).
HWND EditorOf(HWND window) {
  for (DWORD child : ChildrenOf(window))
    if (HWND editor = WindowOf(child, kEditorClass)) return editor;
  return nullptr;
}

void Key(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
  Sleep(300);
}

int SelectedRow(HWND list) {
  return static_cast<int>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The message box of the process that owns `window`, once it has its text.
HWND BoxOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  HWND box = WindowOf(process, L"#32770");
  return box && FindWindowExW(box, nullptr, L"Static", nullptr) ? box : nullptr;
}

std::wstring BoxText(HWND box) {
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (!lstrcmpiW(name, L"Static")) text += WindowText(child);
  }
  return text;
}

class KeysButton : public testing::Test {
 protected:
  // The game's folder of a Steam library, named outside any code page, with
  // the launcher in the game's place and the library beside it.
  KeysButton() {
    fs::create_directories(folder_);
    fs::copy_file(FromBuild(QV4_PATCH_DLL), folder_ / "qv4_patch.dll");
    fs::copy_file(FromBuild(QV4_STAND_IN), folder_ / "QV4-original.exe");
    fs::copy_file(FromBuild(QV4_LAUNCHER), folder_ / "qv4.exe");
    std::ofstream(folder_ / "qv4.ini", std::ios::binary) << kSettings;
  }

  // The launcher as the front end starts it, with QV4_ASK_SIZE=1.
  LauncherRun Start(const std::function<void(HWND)>& on_size_window) {
    LauncherStart start;
    start.line = L"\"" + (folder_ / "qv4.exe").wstring() + L"\" -window";
    start.folder = folder_;
    start.environment = {
        {L"QV4_ASK_SIZE", L"1"}, {L"QV4_GAME_RECORD", record_.wstring()}, {L"QV4_GAME_EXIT", L"0"}};
    start.error_file = root_ / "stderr.txt";
    start.on_size_window = on_size_window;
    start.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    return RunLauncher(start);
  }

  // Presses Keys... and waits for the editor's window; checks that the size
  // window waits disabled, still serving its messages, and that a second
  // press starts no second editor (the job counts the processes).
  HWND OpenEditor(HWND window) {
    HWND keys = FindWindowExW(window, nullptr, L"Button", L"Keys...");
    EXPECT_TRUE(keys) << "no Keys... button";
    if (!keys) return nullptr;
    PostMessageW(keys, BM_CLICK, 0, 0);
    HWND editor = nullptr;
    EXPECT_TRUE(Within([&] { return (editor = EditorOf(window)) != nullptr; }))
        << "the editor's window did not show";
    EXPECT_FALSE(IsWindowEnabled(window)) << "the size window takes input while the editor runs";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer))
        << "the size window is not served while the editor runs";
    PostMessageW(keys, BM_CLICK, 0, 0);
    Sleep(1000);
    EXPECT_EQ(ChildrenOf(window).size(), 1u) << "a second press started another editor";
    return editor;
  }

  // After the editor has ended: the window enabled again, in front, the list
  // focused, the row chosen before still chosen.
  void ExpectBack(HWND window, int row) {
    HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
    EXPECT_TRUE(Within([&] { return IsWindowEnabled(window) != FALSE; }))
        << "the size window stayed disabled";
    bool focused = Within([&] {
      GUITHREADINFO gui = {};
      gui.cbSize = sizeof gui;
      return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) &&
             gui.hwndFocus == list;
    });
    EXPECT_TRUE(focused) << "the list did not get the focus back";
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(SelectedRow(list), row);
  }

  std::string Settings() const { return FileBytes(folder_ / "qv4.ini"); }

  TempDir dir_;
  const fs::path root_ = dir_.Path();
  const fs::path folder_ =
      root_ / "steamapps" / "common" / L"QV4 Game \u2605 \u0418\u0433\u0440\u0430";
  const fs::path record_ = root_ / "record.txt";
};

TEST_F(KeysButton, TheEditorRemapsAKeyAndStartThenStartsTheGameWithTheKeyAndTheSize) {
  fs::copy_file(FromBuild(QV4_EDITOR), folder_ / "QV4Controls.exe");
  std::string after_cancel;
  const LauncherRun run = Start([&](HWND window) {
    HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
    Key(list, VK_DOWN);  // 800 x 600 to 1024 x 768
    const int row = SelectedRow(list);

    // Cancel in the editor: nothing written.
    HWND editor = OpenEditor(window);
    if (!editor) return;
    Key(FindWindowExW(editor, nullptr, L"SysListView32", nullptr), 'E');
    Key(FindWindowExW(editor, nullptr, L"SysListView32", nullptr), 'F');
    PostMessageW(FindWindowExW(editor, nullptr, L"Button", L"Cancel"), BM_CLICK, 0, 0);
    EXPECT_TRUE(Within([&] { return !IsWindow(editor); })) << "Cancel did not close the editor";
    ExpectBack(window, row);
    after_cancel = Settings();

    // C acts as D, then OK.
    editor = OpenEditor(window);
    if (!editor) return;
    HWND keys = FindWindowExW(editor, nullptr, L"SysListView32", nullptr);
    Key(keys, 'C');
    Key(keys, 'D');
    PostMessageW(FindWindowExW(editor, nullptr, L"Button", L"OK"), BM_CLICK, 0, 0);
    EXPECT_TRUE(Within([&] { return !IsWindow(editor); })) << "OK did not close the editor";
    ExpectBack(window, row);
    // Through qemu Cancel: the game could not start patched there.
    PostMessageW(
        FindWindowExW(window, nullptr, L"Button", GameStartsPatched() ? L"Start" : L"Cancel"),
        BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(run.size_window_shown);
  EXPECT_EQ(after_cancel, kSettings);
  if (!GameStartsPatched()) {
    EXPECT_EQ(run.exit_code, 111u);
    EXPECT_EQ(Settings(),
              "[Controls]\r\nKey65=66\r\nKey67=68\r\n[settings]\r\nwidth=800\r\nheight=600\r\n");
    EXPECT_EQ(run.processes_made, 2u);  // two editors
  } else {
    EXPECT_EQ(Settings(),
              "[Controls]\r\nKey65=66\r\nKey67=68\r\n[settings]\r\nwidth=1024\r\nheight=768\r\n");
    EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
    EXPECT_EQ(run.exit_code, 0u);
    const std::string record = FileBytes(record_);
    ASSERT_NE(record.find("sites="), std::string::npos) << "the game did not run";
    std::istringstream sites(record.substr(record.find("sites=") + 6));
    unsigned height = 0, width = 0;
    sites >> height >> width;
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
    EXPECT_EQ(run.processes_made, 3u);  // two editors, one game
  }
}

TEST_F(KeysButton, WithoutTheEditorInTheGamesFolderThereIsNoButton) {
  // Beside the launcher elsewhere does not count, nor a folder of its name.
  fs::create_directories(folder_ / "QV4Controls.exe");
  bool keys = true, start = false;
  const LauncherRun run = Start([&](HWND window) {
    keys = FindWindowExW(window, nullptr, L"Button", L"Keys...") != nullptr;
    start = FindWindowExW(window, nullptr, L"Button", L"Start") != nullptr;
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(run.size_window_shown);
  EXPECT_TRUE(start);
  EXPECT_FALSE(keys);
  EXPECT_EQ(run.exit_code, 111u);
}

TEST_F(KeysButton, AnEditorThatIsNoProgramIsReportedWithTheSystemsReasonAndTheWindowStays) {
  std::ofstream(folder_ / "QV4Controls.exe", std::ios::binary) << "not a program\r\n";
  std::wstring title, text;
  bool stayed = false;
  const LauncherRun run = Start([&](HWND window) {
    HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
    Key(list, VK_UP);
    const int row = SelectedRow(list);
    PostMessageW(FindWindowExW(window, nullptr, L"Button", L"Keys..."), BM_CLICK, 0, 0);
    HWND box = nullptr;
    ASSERT_TRUE(Within([&] { return (box = BoxOf(window)) != nullptr; })) << "no box";
    title = WindowText(box);
    text = BoxText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ExpectBack(window, row);
    stayed = IsWindowVisible(window) != FALSE;
    PostMessageW(FindWindowExW(window, nullptr, L"Button", L"Cancel"), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(title, L"QV4 Launcher");
  // The system's reason, with the error's number; the path is the editor's,
  // in the system's code page.
  EXPECT_NE(text.find(L"Windows did not start "), std::wstring::npos) << ToUtf8(text);
  EXPECT_NE(text.find(L"\\QV4Controls.exe (error 193: "), std::wstring::npos) << ToUtf8(text);
  EXPECT_GT(text.size(), text.find(L"(error 193: ") + 14) << ToUtf8(text);
  // The box names the start's log, which then holds what the box said.
  const fs::path log = folder_ / kit_files::kStartLog;
  // (in the system's code page, as the editor's path above)
  const size_t named = text.find(L"What the launcher saw is in its log: ");
  EXPECT_NE(named, std::wstring::npos) << ToUtf8(text);
  EXPECT_NE(text.find(L"\\" + log.filename().wstring(), named), std::wstring::npos) << ToUtf8(text);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(run.exit_code, 111u);
  EXPECT_EQ(run.processes_made, 0u);
  EXPECT_EQ(Settings(), kSettings);
  // The log has the sentence with the path whole, letters outside the code
  // page too, and once.
  const std::string record = FileBytes(log);
  EXPECT_NE(record.find("trouble: key editor: Windows did not start " +
                        ToUtf8((folder_ / "QV4Controls.exe").wstring()) + " (error 193: "),
            std::string::npos)
      << record;
  const size_t trouble = record.find("trouble: ");
  ASSERT_NE(trouble, std::string::npos) << record;
  const std::string line = record.substr(trouble, record.find('\n', trouble) - trouble);
  EXPECT_EQ(line.find("\\QV4Controls.exe"), line.rfind("\\QV4Controls.exe")) << line;
}

}  // namespace
