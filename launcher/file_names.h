// What a file's name says to the launcher: its own name, the kit's
// programs, compared by the kit's one rule of case (ascii_case.h); and the
// paths of the kit's files in a folder, built here only.
#pragma once

#include <string>
#include <string_view>

// Whether the launcher runs under its own name: its file's name, without
// ".exe", begins with that of the kit's launcher ("QV4Launcher"), in any
// case ("QV4Launcher (1).exe" is one). Under any other name it stands in
// the game's place.
bool UnderOwnName(std::wstring_view file_name);

// The kit's own programs, passed over when looking for the game: a name
// that ends in ".exe" and is the launcher's own or the editor's.
bool IsKitProgram(std::wstring_view name);

// The settings file in `folder` (UTF-8, as file_io's paths are).
std::string SettingsFileIn(std::string_view folder);
// The patch library, the start log and the key editor in `folder`.
std::wstring LibraryFileIn(std::wstring_view folder);
std::wstring StartLogIn(std::wstring_view folder);
std::wstring EditorFileIn(std::wstring_view folder);
