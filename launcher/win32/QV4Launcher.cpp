// Program entry of the launcher: starts the game with the patch library
// loaded and ends with the game's exit code, or says why it did not start
// it. Before the first start (qv4.ini sets no size), on every start while
// qv4.ini asks so ("asksize"), with Shift held, or when QV4_ASK_SIZE asks,
// it asks for the size of the game's window. Each start leaves a record in
// the log beside qv4.ini.
#include <windows.h>

#include <cstdio>
#include <string>

#include "desktop_shift.h"
#include "editor_start.h"
#include "errors.h"
#include "file_io.h"
#include "file_names.h"
#include "kit_version.h"
#include "launch.h"
#include "launcher_texts.h"
#include "screen.h"
#include "size_form.h"
#include "start_log.h"
#include "text_encoding.h"
#include "win32/win32_backend.h"
#include "win32_helpers.h"
#include "window_size.h"

namespace {

// The same line on standard error, where there is one (a console, a
// redirection, Steam's or a script's log).
void ToStandardError(const std::wstring& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (!error || error == INVALID_HANDLE_VALUE) return;
  const std::wstring line = Say(Txt::Title) + L": " + text + L"\r\n";
  DWORD mode, written;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const std::string utf8 = text_encoding::WideToUtf8(line);
  WriteFile(error, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// Shows the size window; true when the player chose Start. A key editor that
// does not start goes into the start's record, and its box names the log.
bool ChooseSize(const GameToStart& start, const window_settings::Settings& now, StartFacts* seen,
                const std::wstring& log) {
  Win32Backend backend(kLauncherAppWindowClassName);
  TApplication application;
  TSizeForm* form = nullptr;
  SizeFormInputs inputs{ScreenForTheGame(now.DpiAware()), now, start.settings,
                        file_io::ShownPath(start.settings)};
  seen->screen = inputs.screen;
  // The key editor beside the game, where Proton, Lutris or Heroic players
  // have no other way to start it in the game's prefix.
  const std::wstring editor = EditorIn(start.folder);
  if (!editor.empty())
    inputs.run_editor = [&backend, &editor, &start, seen, &log] {
      std::wstring refused;
      bool again = false;
      HANDLE started = StartEditor(editor, start.folder, &refused, &again);
      if (again) seen->troubles.push_back(StartedAgainTrouble(L"key editor"));
      if (!started) {
        // The log has the sentence whole; the box, in the system's code page.
        seen->troubles.push_back(L"key editor: " + refused);
        throw Exception(text_encoding::Utf8ToCodePage(
            text_encoding::WideToUtf8(refused + L"\r\n\r\n" + Say(Txt::LogNamed, {{"log", log}}))));
      }
      const win32::Handle process(started);
      // The window keeps painting while it waits, disabled.
      backend.ServeUntilSignalled(process.h);
    };
  Application->Initialize();
  Application->CreateForm(form, inputs);
  Application->Run();
  return form->Started();
}

// Wine's version, where the launcher runs under Wine; null on Windows.
const char* WineVersion() {
  using GetWineVersion = const char*(CDECL*)();
  auto get = win32::RoutineOf<GetWineVersion>(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  return get ? get() : nullptr;
}

// Whether Shift is down now. Windows gets the documented call; under Wine,
// user32's would open the display on every start (desktop_shift.cpp).
bool ShiftHeld() {
  if (WineVersion()) return JoinDesktopThenReadShift();
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

// Whether the environment asks for the size window (QV4_ASK_SIZE).
bool AskedByEnvironment() {
  return AsksForTheSize(win32::EnvironmentVariable(kAskSizeVariable).c_str());
}

// The record's head: the start's time, the kit's version, Windows' version
// as the system has it (GetVersionEx answers what the manifest allows), and
// Wine's when under Wine.
void StampTheStart(StartFacts* facts) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (auto get = win32::RoutineOf<GetVersion>(ntdll, "RtlGetVersion"); get && get(&version) == 0)
    facts->windows = std::to_string(version.dwMajorVersion) + "." +
                     std::to_string(version.dwMinorVersion) + "." +
                     std::to_string(version.dwBuildNumber);
  if (const char* wine = WineVersion()) facts->wine = wine;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char time[32];
  std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  facts->time = time;
  facts->kit_version = QV4_PRODUCT_NAME " " QV4_VERSION_TEXT;
}

// Appends the start's record to the log; true when it was written. A log
// that cannot be written never stops a start, and shows no box of its own.
bool RecordTheStart(const StartFacts& facts, const std::wstring& log,
                    const std::optional<Outcome>& refused, bool cancelled) {
  return start_log::Append(text_encoding::WideToUtf8(log), StartRecord(facts, refused, cancelled));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Until PrepareLaunch names a folder, the English texts.
  GameToStart start;
  StartFacts seen;
  // The record is written when the game has ended; its time is the start's.
  StampTheStart(&seen);
  std::optional<Outcome> refused = PrepareLaunch(GetCommandLineW(), &start, &seen);
  // Every way through PrepareLaunch names the folder: the game's, else the
  // launcher's.
  const std::wstring log = StartLogIn(seen.folder);
  LaunchResult result;
  if (!refused) {
    const window_settings::Settings now = window_settings::Read(start.settings.c_str());
    if ((now.Unset() || now.AskSize() || AskedByEnvironment() || ShiftHeld()) &&
        !ChooseSize(start, now, &seen, log)) {
      RecordTheStart(seen, log, std::nullopt, true);
      return kCancelled;
    }
    result = StartPatched(start, &seen);
    refused = result.refused;
  }
  const bool logged = RecordTheStart(seen, log, refused, false);
  if (!refused) return static_cast<int>(result.exit_code);
  // The game is gone by now: the box never waits beside a suspended game.
  const std::wstring message = refused->message + L"\r\n\r\n" +
                               Say(logged ? Txt::LogNamed : Txt::LogUnwritten, {{"log", log}});
  ToStandardError(message);
  MessageBoxW(nullptr, message.c_str(), Say(Txt::Title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return static_cast<int>(refused->refusal);
}
