// Program entry of the launcher: starts the game with the patch library
// loaded and ends with the game's exit code, or says why it did not start
// it. Before the first start (qv4.ini sets no size), on every start while
// qv4.ini asks so ("asksize"), with Shift held, or when QV4_ASK_SIZE asks,
// it asks for the size of the game's window.
#include <windows.h>

#include <string>

#include "desktop_shift.h"
#include "editor_start.h"
#include "file_io.h"
#include "launch.h"
#include "launcher_texts.h"
#include "size_form.h"
#include "text_encoding.h"
#include "win32/win32_backend.h"
#include "win32_helpers.h"
#include "window_size.h"
#include "work_area.h"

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

// Shows the size window; true when the player chose Start.
bool ChooseSize(const GameToStart& start, const window_settings::Settings& now) {
  Win32Backend backend(kLauncherAppWindowClassName);
  TApplication application;
  TSizeForm* form = nullptr;
  SizeFormInputs inputs{ScreenForTheGame(), now, start.settings,
                        file_io::ShownPath(start.settings)};
  // The key editor beside the game, where Proton, Lutris or Heroic players
  // have no other way to start it in the game's prefix.
  const std::wstring editor = EditorIn(start.folder);
  if (!editor.empty())
    inputs.run_editor = [&backend, &editor, &start] {
      const win32::Handle process(StartEditor(editor, start.folder));
      // The window keeps painting while it waits, disabled.
      backend.ServeUntilSignalled(process.h);
    };
  Application->Initialize();
  Application->CreateForm(form, inputs);
  Application->Run();
  return form->Started();
}

// Whether Shift is down now. Windows gets the documented call; under Wine,
// user32's would open the display on every start (desktop_shift.cpp).
bool ShiftHeld() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll && GetProcAddress(ntdll, "wine_get_version")) return JoinDesktopThenReadShift();
  return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

// Whether the environment asks for the size window (QV4_ASK_SIZE).
bool AskedByEnvironment() {
  return AsksForTheSize(win32::EnvironmentVariable(kAskSizeVariable).c_str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Until PrepareLaunch names a folder, the English texts.
  GameToStart start;
  std::optional<Outcome> refused = PrepareLaunch(GetCommandLineW(), &start);
  LaunchResult result;
  if (!refused) {
    const window_settings::Settings now = window_settings::Read(start.settings.c_str());
    if ((now.Unset() || now.AskSize() || AskedByEnvironment() || ShiftHeld()) &&
        !ChooseSize(start, now))
      return kCancelled;
    result = StartPatched(start);
    refused = result.refused;
  }
  if (!refused) return static_cast<int>(result.exit_code);
  // The game is gone by now: the box never waits beside a suspended game.
  ToStandardError(refused->message);
  MessageBoxW(nullptr, refused->message.c_str(), Say(Txt::Title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return static_cast<int>(refused->refusal);
}
