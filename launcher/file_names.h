// Names of files as the launcher compares them, and what a name says: its
// own name, the kit's programs. One rule of case for all of them: the
// letters A to Z match their lower case, every other character only
// itself (the names compared against are ASCII).
#pragma once

#include <string>
#include <string_view>

bool StartsWithIgnoringCase(std::wstring_view text, std::string_view prefix);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::wstring_view text, std::string_view suffix);
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);
bool EqualIgnoringCase(std::wstring_view a, std::string_view b);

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
