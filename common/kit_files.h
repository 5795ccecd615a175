// The names of the kit's files, each written here only: the settings file
// the game, the editor, the library and the launcher share, its language
// file, and the kit's three deliverables.
#pragma once

namespace kit_files {

// Beside the game (and the editor): the key map, the window size, texts.
constexpr char kSettings[] = "qv4.ini";
// Beside it: the template of the programs' texts to translate.
constexpr char kLanguage[] = "qv4lang.ini";
// Beside it: the launcher's log, one record for each start.
constexpr char kStartLog[] = "QV4Launcher.log";
// The window-size patch, which the launcher loads from beside itself.
constexpr char kLibrary[] = "qv4_patch.dll";
// The programs as the kit ships them. The launcher is under its own name
// when its file's name, without ".exe", begins with kLauncher's
// (launcher/file_names.h).
constexpr char kLauncher[] = "QV4Launcher.exe";
constexpr char kEditor[] = "QV4Controls.exe";
constexpr char kProgramExtension[] = ".exe";

}  // namespace kit_files
