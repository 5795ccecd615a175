/*
 * Recognises the kit's programs by their file names alone and builds the paths of its files by
 * joining a folder with fixed names.
 */
#include "file_names.h"

#include "ascii_case.h"
#include "kit_files.h"
#include "paths.h"
#include "text_encoding.h"

namespace {

// A program's name without ".exe".
constexpr std::string_view Stem(std::string_view program) {
  // sizeof counts the closing null, hence the 1: "QV4Launcher.exe" loses 4 of its 15 characters.
  return program.substr(0, program.size() - (sizeof kit_files::kProgramExtension - 1));
}

}  // namespace

bool UnderOwnName(std::wstring_view file_name) {
  return ascii_case::StartsWith(file_name, Stem(kit_files::kLauncher));
}

bool IsKitProgram(std::wstring_view name) {
  // The launcher matches by the start of its name, the editor only by its whole name, so a renamed
  // editor is still checked as a possible game.
  return ascii_case::EndsWith(name, kit_files::kProgramExtension) &&
         (UnderOwnName(name) || ascii_case::Equal(name, kit_files::kEditor));
}

std::string SettingsFileIn(std::string_view folder) {
  return paths::Joined(folder, kit_files::kSettings);
}

std::wstring LibraryFileIn(std::wstring_view folder) {
  return paths::Joined(folder, text_encoding::Utf8ToWide(kit_files::kLibrary));
}

std::wstring StartLogIn(std::wstring_view folder) {
  return paths::Joined(folder, text_encoding::Utf8ToWide(kit_files::kStartLog));
}

std::wstring EditorFileIn(std::wstring_view folder) {
  return paths::Joined(folder, text_encoding::Utf8ToWide(kit_files::kEditor));
}
