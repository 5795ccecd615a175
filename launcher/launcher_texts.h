// Every text a player sees from the launcher: the size window, the boxes
// of its refusals and their lines on standard error. Each has a key in the
// section [QV4Launcher], looked up as the editor looks up its captions
// (text_lookup.h): first qv4.ini, then qv4lang.ini, both in the game's
// folder; the English text when neither holds it, and then a template of
// every missing key is written into qv4lang.ini. Nothing is read before the
// first text is asked for, so a start that shows no window and no box
// costs nothing.
//
// Texts hold placeholders in braces ("{path}", "{width}"), each replaced by
// its value wherever the translator puts it; a placeholder that a text
// does not know stays as written. Every text knows the kit's names and the
// game's own size, which have their homes elsewhere: {settings_file},
// {library_file}, {launcher_file}, {game_width}, {game_height}.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

enum class Txt : int {
  Title,
  SizeLabel,
  SizeLabelScaled,
  SizeColumn,
  SizeRow,
  SizeLargest,
  SizeSetNow,
  SizeSharp,
  SizeFullScreen,
  SizeFullScreenSharp,
  CheckLockMouse,
  CheckAskSize,
  ButtonStart,
  ButtonCancel,
  ButtonKeys,
  UnableToWrite,
  NoGame,
  NoGameInItsPlace,
  FoundNothing,
  FoundPrograms,
  FoundProgram,
  SeveralGames,
  SeveralGamesInItsPlace,
  GameMissing,
  GameUnreadable,
  NotX86Program,
  NotTheBuild,
  DirectStart,
  CheckGame,
  CheckUnreadable,
  CheckNotProgram,
  CheckOtherMachine,
  CheckOtherImageBase,
  CheckRowsOutside,
  CheckOtherBuild,
  LibraryMissing,
  LibraryUnusable,
  LibraryNotProgramFile,
  LibraryUnreadable,
  LibraryCutShort,
  LibraryIsProgram,
  LibraryOtherMachine,
  LibraryNotLoaded,
  PatchNotTaken,
  // Named by their keys in qv4lang.ini, which say "row" for a site of the
  // patch, as the player's texts do.
  RowsUnreadable,
  RowsSize,
  RowsMouse,
  StartRefused,
  AdviceElevation,
  AdviceDenied,
  Failed,
  StepReserve,
  StepWrite,
  StepThread,
  StepLoadInTime,
  StepResume,
  EndedLoading,
  DllMissing,
  UnknownError,
  // The line under every box: where the start log is.
  LogNamed,
  LogUnwritten,
  Count
};

struct TextEntry {
  Txt id;
  const char* key;
  const char* english;
};
// Indexed by Txt: each row names its own, which the build checks.
extern const TextEntry kLauncherTexts[static_cast<int>(Txt::Count)];
extern const char* const kLauncherSection;  // "QV4Launcher"

class LauncherTexts {
 public:
  // From now on the texts come from qv4.ini and qv4lang.ini in `folder`
  // (UTF-8, as TextLookup takes it), read when the first text is asked
  // for. Before, and for a folder of "", the English texts.
  void Use(std::string folder);
  // The text as the file holds it (8-bit, the system's code page).
  const std::string& Get(Txt id);
  // Whether the files were read (tests: a start without window or box
  // reads nothing).
  bool Loaded() const { return loaded_; }

 private:
  void Load();
  std::string folder_;
  bool loaded_ = false;
  std::string texts_[static_cast<int>(Txt::Count)];
};

// The launcher's one set of texts.
LauncherTexts& Texts();

template <class Char>
using Placeholders = std::initializer_list<std::pair<const char*, std::basic_string<Char>>>;

// The text with its placeholders filled in, in one pass (a value is never
// searched for placeholders itself).
std::wstring Say(Txt id, Placeholders<wchar_t> values = {});
std::string SayNarrow(Txt id, Placeholders<char> values = {});
