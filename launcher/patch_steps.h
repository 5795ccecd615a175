// The steps that bring qv4_patch.dll into a game started suspended, and
// the check that it took: the launcher's, and what its benchmark times.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "launcher_texts.h"
#include "outcome.h"

// The system's text for a Windows error, without its closing full stop.
std::wstring SystemText(DWORD error);
// The step that failed, with the last Windows error.
Outcome Failed(Txt step);

// A handle closed when it goes; an invalid one is held as none.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// What the launcher was started with (a shortcut's "Run: Maximized", its
// title), for the game; its standard handles are not passed on.
STARTUPINFOW StartupForTheGame();

// A path in file_io's form: UTF-8.
std::string Utf8Path(const std::wstring& path);
// The game's qv4.ini in `folder`, in that form.
std::string SettingsOf(const std::wstring& folder);

// Loads the library into the suspended game from a thread of its own; the
// game's main thread has not run any of the game's code yet. False, with
// *outcome, when the thread could not be run; otherwise *module is the
// module's base (its low 32 bits, all a 4-byte row can hold anyway), 0 when
// the load failed.
bool LoadInto(HANDLE process, const std::wstring& library, uint32_t* module, Outcome* outcome);

// Reads the six rows back: empty when the patch took, else what differs.
std::wstring CheckRows(HANDLE process, uint32_t module, int32_t width, int32_t height);
