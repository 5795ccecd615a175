// The launcher started the ways players start the game: in the game's place
// (the game's program renamed, the launcher under its name) with arguments
// holding spaces and quotes, and by path as Steam on Windows runs
// `"<folder>\QV4Launcher.exe" %command%`; QV4_ASK_SIZE asking for the size
// window in each of those ways, and "Ask on every start" without it. Then
// what the size window's list keeps when a click takes its selection, a
// game whose own DLL is missing (also when another of its DLLs lies on
// PATH), and every text from a translated qv4lang.ini.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "imports.h"
#include "kit_files.h"
#include "launcher_run.h"
#include "launcher_texts.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class StartWays : public testing::Test {
 protected:
  // Starts `line` as Steam and shortcuts do (no program name apart from the
  // line), in `folder`; answers the size window with `on_size_window` (by
  // default its close box) and a box with OK.
  LauncherRun Start(std::wstring line, const fs::path& folder, int game_exit = 0,
                    const std::function<void(HWND)>& on_size_window = {},
                    const std::map<std::wstring, std::wstring>& environment = {}) {
    LauncherStart start;
    start.line = std::move(line);
    start.folder = folder;
    start.environment = environment;
    start.environment[L"QV4_GAME_RECORD"] = record_.wstring();
    start.environment[L"QV4_GAME_EXIT"] = std::to_wstring(game_exit);
    start.error_file = root_ / "stderr.txt";
    start.on_size_window = on_size_window;
    start.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    return RunLauncher(start);
  }

  // What the stand-in game wrote down at the top of its main.
  std::map<std::string, std::wstring> Record() const {
    std::map<std::string, std::wstring> record;
    std::istringstream in(FileBytes(record_));
    for (std::string line; std::getline(in, line);)
      if (const size_t eq = line.find('='); eq != std::string::npos)
        record[line.substr(0, eq)] = FromUtf8(line.substr(eq + 1));
    return record;
  }
  // The window size in the game's sites before its main ran.
  std::wstring SizeAtSites() const {
    std::wistringstream sites(Record()["sites"]);
    unsigned height = 0, width = 0;
    sites >> height >> width;
    return std::to_wstring(width) + L"x" + std::to_wstring(height);
  }

  // A Steam library's game folder: spaces in its path, letters outside any
  // code page in its name, the library beside the game, as the player puts
  // it there.
  fs::path GameFolder(const std::string& settings) {
    const fs::path folder =
        root_ / "steamapps" / "common" / L"QV4 Game \u2605 \u0418\u0433\u0440\u0430";
    fs::create_directories(folder);
    fs::copy_file(FromBuild(QV4_PATCH_DLL), folder / "qv4_patch.dll");
    std::ofstream(folder / "qv4.ini", std::ios::binary) << "[Controls]\r\nKey65=66\r\n" << settings;
    return folder;
  }
  // The game's program renamed, the launcher under its name.
  fs::path InTheGamesPlace(const fs::path& folder) {
    fs::copy_file(FromBuild(QV4_STAND_IN), folder / "QV4-original.exe");
    fs::copy_file(FromBuild(QV4_LAUNCHER), folder / "qv4.exe");
    return folder / "qv4.exe";
  }

  // The launcher and the library in a folder of their own, as Steam on
  // Windows starts them.
  fs::path KitFolder() {
    const fs::path kit = root_ / "QV4 kit";
    fs::create_directories(kit);
    fs::copy_file(FromBuild(QV4_LAUNCHER), kit / "QV4Launcher.exe");
    fs::copy_file(FromBuild(QV4_PATCH_DLL), kit / "qv4_patch.dll");
    return kit;
  }

  TempDir dir_;
  const fs::path root_ = dir_.Path();
  const fs::path record_ = root_ / "record.txt";
};

const std::wstring kArguments = L"-window \"two words\" \"a \\\"quote\\\"\" tail\\\\";

void ExpectArguments(const std::map<std::string, std::wstring>& record) {
  EXPECT_EQ(record.at("arg1"), L"-window");
  EXPECT_EQ(record.at("arg2"), L"two words");
  EXPECT_EQ(record.at("arg3"), L"a \"quote\"");
  EXPECT_EQ(record.at("arg4"), L"tail\\\\");
  EXPECT_EQ(record.count("arg5"), 0u);
}

TEST_F(StartWays, InTheGamesPlaceAndOnSteamForWindowsTheGameRunsPatchedWithItsArguments) {
  const fs::path folder = GameFolder("[settings]\r\nwidth=1280\r\nheight=960\r\n");
  const fs::path stand_in = InTheGamesPlace(folder);
  // Steam on Windows: "<folder>\QV4Launcher.exe" %command%, where %command%
  // is the game's quoted path and its arguments.
  const fs::path kit = KitFolder();
  const std::wstring command =
      L"\"" + (folder / "QV4-original.exe").wstring() + L"\" " + kArguments;
  struct Case {
    const char* name;
    std::wstring line;
    fs::path library;
  };
  const Case cases[] = {
      {"in the game's place", L"\"" + stand_in.wstring() + L"\" " + kArguments,
       folder / "qv4_patch.dll"},
      {"Steam on Windows", L"\"" + (kit / "QV4Launcher.exe").wstring() + L"\" " + command,
       kit / "qv4_patch.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(record_);
    const LauncherRun run = Start(c.line, root_, 42);
    EXPECT_TRUE(run.box_text.empty()) << std::string(run.box_text.begin(), run.box_text.end());
    EXPECT_FALSE(run.size_window_shown);
    EXPECT_EQ(run.exit_code, 42u);
    ASSERT_TRUE(fs::exists(record_));
    const auto record = Record();
    EXPECT_EQ(SizeAtSites(), L"1280x960");
    EXPECT_EQ(lstrcmpiW(record.at("site6").c_str(), c.library.wstring().c_str()), 0);
    EXPECT_EQ(lstrcmpiW(record.at("cwd").c_str(), folder.wstring().c_str()), 0);
    ExpectArguments(record);
  }
}

// Where Shift cannot reach the launcher (Steam under Proton, Lutris,
// Heroic), QV4_ASK_SIZE=1 asks for the size window although qv4.ini sets a
// size: in the game's place and by path as Steam on Windows starts it.
TEST_F(StartWays, QV4AskSizeShowsTheSizeWindowInEveryWayOfStarting) {
  const fs::path folder = GameFolder("[settings]\r\nwidth=800\r\nheight=600\r\n");
  const fs::path stand_in = InTheGamesPlace(folder);
  const fs::path kit = KitFolder();
  struct Case {
    const char* name;
    std::wstring line;
  };
  const Case cases[] = {
      {"in the game's place", L"\"" + stand_in.wstring() + L"\" " + kArguments},
      {"Steam on Windows", L"\"" + (kit / "QV4Launcher.exe").wstring() + L"\" \"" +
                               (folder / "QV4-original.exe").wstring() + L"\" " + kArguments},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked: the window, where Down and Enter start the game at 1024 x 768.
    fs::remove(record_);
    LauncherRun run = Start(c.line, root_, 4,
                            [](HWND w) {
                              HWND list = FindWindowExW(w, nullptr, L"SysListView32", nullptr);
                              for (WPARAM key : {VK_DOWN, VK_RETURN}) {
                                PostMessageW(list, WM_KEYDOWN, key, 1);
                                PostMessageW(list, WM_KEYUP, key, 0xC0000001);
                              }
                            },
                            {{L"QV4_ASK_SIZE", L"1"}});
    EXPECT_TRUE(run.size_window_shown) << FileBytes(folder / kit_files::kStartLog);
    EXPECT_EQ(run.exit_code, 4u);
    ASSERT_TRUE(fs::exists(record_));
    EXPECT_EQ(SizeAtSites(), L"1024x768");
    ExpectArguments(Record());
    // "0" asks for nothing: straight to the game with the size set now.
    fs::remove(record_);
    run = Start(c.line, root_, 5, {}, {{L"QV4_ASK_SIZE", L"0"}});
    EXPECT_FALSE(run.size_window_shown);
    EXPECT_EQ(run.exit_code, 5u);
    ASSERT_TRUE(fs::exists(record_));
    EXPECT_EQ(SizeAtSites(), L"1024x768");
    // Put back for the next way.
    std::ofstream(folder / "qv4.ini", std::ios::binary)
        << "[Controls]\r\nKey65=66\r\n[settings]\r\nwidth=800\r\nheight=600\r\n";
  }
}

// Clicks the window's check box of this text, as the player does: the box
// changes and tells its window.
void ClickBox(HWND window, const wchar_t* text) {
  HWND box = FindWindowExW(window, nullptr, L"Button", text);
  ASSERT_NE(box, nullptr) << "no box " << std::string(text, text + lstrlenW(text));
  SendMessageW(box, BM_CLICK, 0, 0);
}

// "Ask on every start" checked: the next start shows the size window with
// no variable and no Shift, in the game's place as Steam on Linux starts
// it; cleared, the start after goes straight to the game again.
TEST_F(StartWays, AskOnEveryStartKeepsShowingTheSizeWindowUntilItIsCleared) {
  const fs::path folder = GameFolder("[settings]\r\nwidth=800\r\nheight=600\r\n");
  const std::wstring line = L"\"" + InTheGamesPlace(folder).wstring() + L"\" " + kArguments;
  const std::string set = "[Controls]\r\nKey65=66\r\n[settings]\r\nwidth=800\r\nheight=600\r\n";
  // Through qemu the launcher cannot patch a game, and its try to load the
  // library into one ends only at its time limit: with the game's program
  // gone once the window has shown, Windows refuses the start at once.
  const fs::path game = folder / "QV4-original.exe", away = folder / "QV4-original.away";
  auto check_ask_and_start = [&](HWND w) {
    if (!GameStartsPatched()) fs::rename(game, away);
    ClickBox(w, L"Ask on every start");
    PostMessageW(FindWindowExW(w, nullptr, L"Button", L"Start"), BM_CLICK, 0, 0);
  };
  struct Step {
    const char* name;
    std::map<std::wstring, std::wstring> environment;
    bool window;
    std::string file;
  };
  const Step steps[] = {
      {"asked by the variable, the box checked",
       {{L"QV4_ASK_SIZE", L"1"}},
       true,
       set + "asksize=1\r\n"},
      {"asked by the file, the box cleared", {}, true, set + "asksize=0\r\n"},
      {"not asked", {}, false, set + "asksize=0\r\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    fs::remove(record_);
    const LauncherRun run = Start(line, folder, 9, check_ask_and_start, step.environment);
    if (fs::exists(away)) fs::rename(away, game);
    EXPECT_EQ(run.size_window_shown, step.window);
    EXPECT_EQ(FileBytes(folder / "qv4.ini"), step.file);
    if (!GameStartsPatched()) continue;
    EXPECT_FALSE(run.box_shown) << ToUtf8(run.box_text);
    EXPECT_EQ(run.exit_code, 9u);
    ASSERT_TRUE(fs::exists(record_));
    EXPECT_EQ(SizeAtSites(), L"800x600");
    ExpectArguments(Record());
  }
}

// Clicks the list below its last row: a list takes its selection away then.
void ClickEmptyPartOfList(HWND list) {
  RECT client;
  GetClientRect(list, &client);
  const LPARAM at = MAKELPARAM(client.right / 2, client.bottom - 4);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
}

int Selected(HWND list) {
  return static_cast<int>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

TEST_F(StartWays, AFirstStartInTheGamesPlaceAsksForTheSizeAndStartAfterAClickOnTheEmptyListUsesIt) {
  const fs::path folder = GameFolder("");
  const fs::path stand_in = InTheGamesPlace(folder);
  int selected_after_click = 0;
  const LauncherRun run =
      Start(L"\"" + stand_in.wstring() + L"\" " + kArguments, folder, 7, [&](HWND w) {
        HWND list = FindWindowExW(w, nullptr, L"SysListView32", nullptr);
        PostMessageW(list, WM_KEYDOWN, VK_DOWN, 1);  // 1024 x 768 to 1280 x 960
        PostMessageW(list, WM_KEYUP, VK_DOWN, 0xC0000001);
        Sleep(300);
        ClickEmptyPartOfList(list);
        selected_after_click = Selected(list);
        HWND start = FindWindowExW(w, nullptr, L"Button", L"Start");
        ASSERT_EQ(WindowText(start), L"Start");
        PostMessageW(start, BM_CLICK, 0, 0);
      });
  EXPECT_TRUE(run.size_window_shown);
  EXPECT_EQ(selected_after_click, -1) << "the click left a row selected: it tests nothing";
  EXPECT_TRUE(run.box_text.empty()) << std::string(run.box_text.begin(), run.box_text.end());
  EXPECT_EQ(run.exit_code, 7u);
  ASSERT_TRUE(fs::exists(record_));
  EXPECT_EQ(SizeAtSites(), L"1280x960");
  ExpectArguments(Record());
  EXPECT_NE(FileBytes(folder / "qv4.ini").find("[settings]\r\nwidth=1280\r\nheight=960\r\n"),
            std::string::npos);
}

TEST_F(StartWays, AGameWhoseOwnDllIsMissingIsNamedWithItsStatusAndTheDll) {
  const fs::path folder = GameFolder("[settings]\r\nwidth=800\r\nheight=600\r\n");
  fs::copy_file(FromBuild(QV4_NEEDS_DEPENDENCY), folder / "QV4-original.exe");
  fs::copy_file(FromBuild(QV4_LAUNCHER), folder / "qv4.exe");
  // Started where a file of that name lies: the game's loader never looks
  // in the launcher's current folder, so that copy does not count.
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "qv4_stand_in_dependency.dll") << "not the game's";
  const LauncherRun run = Start(L"\"" + (folder / "qv4.exe").wstring() + L"\"", elsewhere);
  EXPECT_EQ(run.exit_code, 110u);
  for (const wchar_t* part :
       {L"ended while Windows loaded it", L"(status 0xC0000135)", L"qv4_stand_in_dependency.dll"})
    EXPECT_NE(run.box_text.find(part), std::wstring::npos)
        << std::string(run.box_text.begin(), run.box_text.end());
  EXPECT_FALSE(fs::exists(record_));
}

// The game's first DLL lies only in a folder on PATH, where its loader finds
// it; its second lies nowhere. The box names the second: the search for the
// missing DLL looks on PATH as the loader does.
TEST_F(StartWays, AGameWhoseOtherDllLiesOnPathIsNamedWithTheDllReallyMissing) {
  // The DLL on PATH comes first in the game's imports: otherwise a search
  // that skipped PATH would name the right DLL by chance.
  const std::string game = FileBytes(FromBuild(QV4_NEEDS_PATH_DEPENDENCY));
  const std::vector<std::string> imports =
      ImportedDlls([&game](uint64_t at, void* into, uint32_t size) {
        if (at > game.size() || game.size() - at < size) return false;
        std::memcpy(into, game.data() + at, size);
        return true;
      });
  auto place = [&imports](const char* name) {
    for (size_t i = 0; i < imports.size(); ++i)
      if (!lstrcmpiA(imports[i].c_str(), name)) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(place("qv4_path_dependency.dll"), 0);
  ASSERT_LT(place("qv4_path_dependency.dll"), place("qv4_stand_in_dependency.dll"));

  const fs::path folder = GameFolder("[settings]\r\nwidth=800\r\nheight=600\r\n");
  fs::copy_file(FromBuild(QV4_NEEDS_PATH_DEPENDENCY), folder / "QV4-original.exe");
  fs::copy_file(FromBuild(QV4_LAUNCHER), folder / "qv4.exe");
  const fs::path on_path = root_ / "on path";
  fs::create_directories(on_path);
  fs::copy_file(FromBuild(QV4_PATH_DEPENDENCY), on_path / "qv4_path_dependency.dll");
  wchar_t path[32768] = {};
  GetEnvironmentVariableW(L"PATH", path, 32768);
  const std::wstring line = L"\"" + (folder / "qv4.exe").wstring() + L"\"";

  LauncherRun run = Start(line, folder, 0, {}, {{L"PATH", on_path.wstring() + L";" + path}});
  EXPECT_EQ(run.exit_code, 110u);
  EXPECT_NE(run.box_text.find(L"the DLL qv4_stand_in_dependency.dll that it needs was not found"),
            std::wstring::npos)
      << ToUtf8(run.box_text);
  EXPECT_EQ(run.box_text.find(L"qv4_path_dependency.dll"), std::wstring::npos)
      << "named a DLL that PATH holds: " << ToUtf8(run.box_text);
  EXPECT_FALSE(fs::exists(record_));

  // Not on PATH: then it is the first one missing, and named.
  run = Start(line, folder);
  EXPECT_EQ(run.exit_code, 110u);
  EXPECT_NE(run.box_text.find(L"the DLL qv4_path_dependency.dll that it needs"), std::wstring::npos)
      << ToUtf8(run.box_text);
}

// A translation of every text: "~" in front, the placeholders kept.
std::string Translation() {
  std::string file = "[QV4Launcher]\r\n";
  for (const TextEntry& text : kLauncherTexts)
    file += std::string(text.key) + "=~" + text.english + "\r\n";
  return file;
}

TEST_F(StartWays, ATranslatedLanguageFileChangesTheSizeWindowAndTheRefusalsAndATemplateIsWritten) {
  const fs::path folder = GameFolder("");
  const fs::path stand_in = InTheGamesPlace(folder);
  std::ofstream(folder / "qv4lang.ini", std::ios::binary) << Translation();
  // Steam on Windows: the launcher in a folder of its own, the game's path
  // on its line. The texts are the game folder's, never the launcher's.
  const fs::path kit = KitFolder();
  struct Way {
    const char* name;
    std::wstring line;
    fs::path library;
  };
  const Way ways[] = {
      {"in the game's place", L"\"" + stand_in.wstring() + L"\"", folder / "qv4_patch.dll"},
      {"Steam on Windows",
       L"\"" + (kit / "QV4Launcher.exe").wstring() + L"\" \"" +
           (folder / "QV4-original.exe").wstring() + L"\"",
       kit / "qv4_patch.dll"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::map<std::wstring, std::wstring> shown;
    LauncherRun run = Start(way.line, folder, 0, [&](HWND w) {
      shown[L"title"] = WindowText(w);
      for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!WindowText(child).empty()) shown[WindowText(child)] = WindowText(child);
      PostMessageW(w, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(run.exit_code, 111u);
    EXPECT_EQ(shown[L"title"], L"~QV4 Launcher");
    for (const wchar_t* text : {L"~Size of the game's window:", L"~Start", L"~Cancel"})
      EXPECT_EQ(shown.count(text), 1u) << std::string(text, text + lstrlenW(text));

    // A refusal: the library missing beside the launcher.
    fs::remove(way.library);
    run = Start(way.line, root_);
    EXPECT_EQ(run.exit_code, 106u);
    EXPECT_EQ(run.box_title, L"~QV4 Launcher");
    EXPECT_EQ(run.box_text, L"~The window-size patch " + way.library.wstring() +
                                L" is missing. Put qv4_patch.dll beside QV4Launcher.exe; the "
                                L"launcher loads no other copy. ~The game can still be started "
                                L"directly, without the window-size patch.\r\n\r\n"
                                L"~What the launcher saw is in its log: " +
                                (folder / kit_files::kStartLog).wstring());
    EXPECT_NE(run.standard_error.find(L"~QV4 Launcher: ~The window-size patch"),
              std::wstring::npos);
  }
  EXPECT_FALSE(fs::exists(kit / "qv4lang.ini")) << "a template beside the launcher";

  // Without a language file, the first refusal writes the template, every key.
  fs::remove(folder / "qv4lang.ini");
  const LauncherRun run = Start(L"\"" + stand_in.wstring() + L"\"", root_);
  EXPECT_EQ(run.exit_code, 106u);
  const std::string written = FileBytes(folder / "qv4lang.ini");
  for (const TextEntry& text : kLauncherTexts)
    EXPECT_NE(written.find(std::string(text.key) + "=" + text.english + "\r\n"), std::string::npos)
        << text.key;
}

TEST_F(StartWays, AStartStraightToTheGameReadsNoTextsAndWritesNoTemplate) {
  const fs::path folder = GameFolder("[settings]\r\nwidth=800\r\nheight=600\r\n");
  const fs::path stand_in = InTheGamesPlace(folder);
  const LauncherRun run = Start(L"\"" + stand_in.wstring() + L"\"", folder, 3);
  EXPECT_EQ(run.exit_code, 3u);
  EXPECT_FALSE(fs::exists(folder / "qv4lang.ini"));
}

}  // namespace
