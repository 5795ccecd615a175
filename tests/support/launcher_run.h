// Starting the launcher as a player, a shortcut or Steam starts it, and
// answering what it shows: shared by the launcher's tests on the real
// system.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A file the build made, by its Unix path, as Wine names it.
std::wstring FromBuild(const char* unix_path);
// Through qemu-user (scripts/qemu32) no process reaches into another's
// memory, so there the launcher cannot patch a game: the lane runs only what
// comes before the game's start, and the rest is checked where 32-bit code
// runs natively and in the win64 build.
bool GameStartsPatched();

std::string FileBytes(const std::filesystem::path& path);
std::wstring FromUtf8(const std::string& text);
std::string ToUtf8(const std::wstring& text);
std::wstring WindowText(HWND window);

// The first visible top-level window of `process` with this class.
HWND WindowOf(DWORD process, const wchar_t* class_name);

struct LauncherStart {
  std::wstring program;          // empty: Windows takes it from the line, as Steam starts it
  std::wstring line;             // the whole command line
  std::filesystem::path folder;  // its current folder
  std::map<std::wstring, std::wstring> environment;  // set for it, then put back
  std::filesystem::path error_file;                  // its standard error
  int show = -1;                                     // a shortcut's "Run:" (SW_...), or -1 for none
  // Answers the size window; by default its close box.
  std::function<void(HWND)> on_size_window;
  // Called while the box shows, before it is answered with OK.
  std::function<void()> at_box;
  std::chrono::steady_clock::time_point deadline;
};

struct LauncherRun {
  DWORD exit_code = 0;
  // The processes the launcher made (a job holds it and every process it
  // makes): 0 when it refused before any game process existed, 1 when it
  // made the game.
  unsigned processes_made = 0;
  bool size_window_shown = false;
  bool box_shown = false;
  std::wstring box_title, box_text, standard_error;
};

// Runs the launcher to its end. A run that passes the deadline is reported
// with the step it did not get past, and ended.
LauncherRun RunLauncher(const LauncherStart& start);
