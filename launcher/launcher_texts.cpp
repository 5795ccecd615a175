/*
 * Holds the launcher's player-facing texts and turns a text's number into a finished sentence. Say
 * and SayNarrow ask the one LauncherTexts object for the raw text, and the first such request
 * after Use reads the files: a text found there wins, otherwise the English of the table stays and
 * is offered to the template. Fill then copies that text once from left to right, and takes each
 * placeholder's value from the caller or, failing that, from the kit's own names and sizes. Use
 * has to come before the first text that should be translated, as until then the folder is empty
 * and the texts are English.
 */
#include "launcher_texts.h"

#include <iterator>
#include <string_view>

#include "errors.h"
#include "kit_files.h"
#include "text_encoding.h"
#include "text_lookup.h"
#include "window_settings.h"

// The header declares this and the table below extern, which gives them external linkage; a
// constant at namespace scope would otherwise be private to its source file.
const char* const kLauncherSection = "QV4Launcher";

constexpr TextEntry kLauncherTexts[static_cast<int>(Txt::Count)] = {
    {Txt::Title, "Title", "QV4 Launcher"},
    {Txt::SizeLabel, "SizeLabel", "Size of the game's window:"},
    {Txt::SizeLabelScaled, "SizeLabelScaled", "Size of the game's window (scaled):"},
    {Txt::SizeColumn, "SizeColumn", "Width x height"},
    {Txt::SizeRow, "SizeRow", "{width} x {height}"},
    {Txt::SizeLargest, "SizeLargest", "{size}  (largest that fits)"},
    {Txt::SizeSetNow, "SizeSetNow", "{size}  (set now)"},
    {Txt::SizeSharp, "SizeSharp", "{size}  (sharp, {factor}x)"},
    {Txt::SizeFullScreen, "SizeFullScreen", "Full screen, {size}"},
    {Txt::SizeFullScreenSharp, "SizeFullScreenSharp", "Full screen, sharp: {size}, {factor}x"},
    {Txt::CheckLockMouse, "CheckLockMouse", "Keep the mouse in the game"},
    {Txt::CheckAskSize, "CheckAskSize", "Ask on every start"},
    {Txt::ButtonStart, "ButtonStart", "Start"},
    {Txt::ButtonCancel, "ButtonCancel", "Cancel"},
    {Txt::ButtonKeys, "ButtonKeys", "Keys..."},
    {Txt::UnableToWrite, "UnableToWrite", "Unable to write to {path}"},
    {Txt::NoGame, "NoGame",
     "There is no game in {folder} that {library_file} fits. {found} Put "
     "{launcher_file} and {library_file} into the game's folder, or give the launcher "
     "the path of the game's program."},
    {Txt::NoGameInItsPlace, "NoGameInItsPlace",
     "There is no game in {folder} that {library_file} fits. {found} In the "
     "game's place, the launcher starts the game's own program, renamed, "
     "beside it (for example QV4-original.exe): get the game's program back "
     "(on Steam: verify the integrity of the game's files), rename it, then "
     "copy {launcher_file} under the game's name again."},
    {Txt::FoundNothing, "FoundNothing", "It holds no other program."},
    {Txt::FoundPrograms, "FoundPrograms", "Programs looked at: {list}."},
    {Txt::FoundProgram, "FoundProgram", "{program} ({what})"},
    {Txt::SeveralGames, "SeveralGames",
     "There are several builds of the game in {folder}: {list}. Start the launcher "
     "with the name of the one to play, for example: {launcher_file} {example}"},
    {Txt::SeveralGamesInItsPlace, "SeveralGamesInItsPlace",
     "There are several builds of the game in {folder}: {list}. In the "
     "game's place, the launcher starts the one build beside it: keep "
     "one and move the others out of the folder."},
    {Txt::GameMissing, "GameMissing",
     "The game's program {path} does not exist. Give the launcher the path of the "
     "game's program, or put {launcher_file} into the game's folder and start it "
     "without arguments."},
    {Txt::GameUnreadable, "GameUnreadable",
     "The game's program {path} cannot be read: {error}. Give the launcher the "
     "path of the game's program, or put {launcher_file} into the game's folder "
     "and start it without arguments."},
    {Txt::NotX86Program, "NotX86Program",
     "{path} is not a 32-bit x86 Windows program: it is {what}. Give the launcher "
     "the game's program."},
    {Txt::NotTheBuild, "NotTheBuild",
     "{path} is not the build of the game that {library_file} fits: it is {what}. "
     "Nothing was started."},
    {Txt::DirectStart, "DirectStart",
     "The game can still be started directly, without the window-size patch."},
    {Txt::CheckGame, "CheckGame", "the game"},
    {Txt::CheckUnreadable, "CheckUnreadable", "cannot be read"},
    {Txt::CheckNotProgram, "CheckNotProgram", "not a Windows program"},
    {Txt::CheckOtherMachine, "CheckOtherMachine",
     "a program for another processor (machine {machine})"},
    {Txt::CheckOtherImageBase, "CheckOtherImageBase", "another program"},
    {Txt::CheckRowsOutside, "CheckRowsOutside",
     "another program (its image does not hold the places the patch changes)"},
    {Txt::CheckOtherBuild, "CheckOtherBuild",
     "another build of the game (another version, or a copy changed by another patch)"},
    {Txt::LibraryMissing, "LibraryMissing",
     "The window-size patch {library} is missing. Put {library_file} beside "
     "{launcher_file}; the launcher loads no other copy."},
    {Txt::LibraryUnusable, "LibraryUnusable",
     "The window-size patch {library} is no library the game can load: {what}. "
     "Nothing was started. Copy {library_file} from the kit again."},
    {Txt::LibraryNotProgramFile, "LibraryNotProgramFile", "it is not a program file"},
    {Txt::LibraryUnreadable, "LibraryUnreadable", "it cannot be read (error {code}: {error})"},
    {Txt::LibraryCutShort, "LibraryCutShort",
     "it is cut short, the file ends before its contents do"},
    {Txt::LibraryIsProgram, "LibraryIsProgram", "it is a program, not a DLL"},
    {Txt::LibraryOtherMachine, "LibraryOtherMachine",
     "it is a {machine} DLL, and the game needs a {wanted} one"},
    {Txt::LibraryNotLoaded, "LibraryNotLoaded",
     "The game {game} could not load {library}: the file is damaged or not the "
     "kit's {library_file}. Copy {library_file} from the kit again."},
    {Txt::PatchNotTaken, "PatchNotTaken",
     "The game loaded {library}, but the patch did not take: {what}. The game was "
     "stopped before it ran, as it would have run at {game_width} x "
     "{game_height}. Copy {library_file} from the kit again; if a security "
     "program guards the game, allow it to change the game's code."},
    {Txt::RowsUnreadable, "RowsUnreadable", "the game's memory cannot be read"},
    {Txt::RowsSize, "RowsSize",
     "the window size in the game is {found} where {settings_file} asks for {wanted}"},
    {Txt::RowsMouse, "RowsMouse", "the game's mouse handling does not lead into {library_file}"},
    {Txt::StartRefused, "StartRefused", "Windows did not start {game} (error {code}: {error})."},
    {Txt::AdviceElevation, "AdviceElevation",
     "The game asks for administrator rights, and the launcher does not ask for "
     "them: start {launcher_file} with \"Run as administrator\"."},
    {Txt::AdviceDenied, "AdviceDenied",
     "Access was denied: check that your account may run the game's program and "
     "that no security program blocks it."},
    {Txt::Failed, "Failed",
     "The launcher could not {step} (error {code}: {error}). The game was stopped; "
     "nothing of it is left running."},
    {Txt::StepReserve, "StepReserve", "reserve memory in the game"},
    {Txt::StepWrite, "StepWrite", "write into the game's memory"},
    {Txt::StepThread, "StepThread", "start a thread in the game"},
    {Txt::StepLoadInTime, "StepLoadInTime", "load {library_file} into the game in time"},
    {Txt::StepResume, "StepResume", "start the game's main thread"},
    {Txt::EndedLoading, "EndedLoading",
     "The game {game} ended while Windows loaded it, before any of its own code "
     "ran (status {status}). Start the game without the launcher to see what "
     "Windows says; reinstalling the game (on Steam: verifying the integrity of "
     "its files) may help."},
    {Txt::DllMissing, "DllMissing",
     "The game {game} ended while Windows loaded it, before any of its own code ran "
     "(status {status}): the DLL {dll} that it needs was not found. Put {dll} back "
     "into the game's folder (on Steam: verify the integrity of the game's files), "
     "then start the game again."},
    {Txt::UnknownError, "UnknownError", "unknown error"},
    {Txt::LogNamed, "LogNamed", "What the launcher saw is in its log: {log}"},
    {Txt::LogUnwritten, "LogUnwritten", "Its log {log} could not be written."},
};

// A text added to Txt without its row, or rows out of Txt's order, stops
// the build: a missing last row is all zero, and names Txt::Title.
constexpr bool EachRowInItsPlace() {
  // A row left out in the middle shifts those after it, so the first shifted row has the wrong id.
  // A zero row passes the id test only at index 0, where Txt::Title is 0 too, and there the null
  // key gives it away. Surplus rows do not compile at all, as the array's size is fixed at Count.
  for (int i = 0; i < static_cast<int>(Txt::Count); ++i)
    if (kLauncherTexts[i].id != static_cast<Txt>(i) || !kLauncherTexts[i].key) return false;
  return true;
}
static_assert(EachRowInItsPlace(), "kLauncherTexts: one row per Txt, in Txt's order");

namespace {

// Values that texts of an earlier kit carried and that now go to the start
// log instead. A translation made for that kit still names them, and would
// show the braces: the English text stands in for it.
struct Retired {
  Txt id;
  // Unused places stay empty views, which the search has to step over.
  std::wstring_view names[3];
};
// Listed by text and not by name alone, because {found} is still a live placeholder in NoGame and
// RowsSize. When a placeholder is taken out of an English text, a row here keeps older
// translations from showing it raw.
constexpr Retired kRetired[] = {
    {Txt::CheckOtherImageBase, {L"{found}", L"{wanted}"}},
    {Txt::CheckOtherBuild, {L"{found}", L"{wanted}"}},
    {Txt::RowsMouse, {L"{row}", L"{address}", L"{found}"}},
};

// Tells whether a text from the player's files still names a value that its callers no longer
// pass. Texts without a row in kRetired give false without being converted.
bool NamesRetired(int id, const std::string& text) {
  for (const Retired& retired : kRetired) {
    if (static_cast<int>(retired.id) != id) continue;
    const std::wstring wide = text_encoding::CodePageToWide(text);
    // The empty check matters: searching for an empty name succeeds at position 0, so a row with
    // two names would reject every translation of its text.
    for (std::wstring_view name : retired.names)
      if (!name.empty() && wide.find(name) != std::wstring::npos) return true;
  }
  return false;
}

}  // namespace

// Made on the first call, so it does not depend on the order in which source files set up their
// globals.
LauncherTexts& Texts() {
  static LauncherTexts texts;
  return texts;
}

// Only notes the folder and marks the texts as stale; the next Get does the reading. A second call
// with another folder therefore takes effect at the next text asked for.
void LauncherTexts::Use(std::string folder) {
  folder_ = std::move(folder);
  loaded_ = false;
}

// The reference points into texts_, so a later Use followed by another Get changes what it shows.
// Txt::Count is no valid id: it lies one past the end of the array.
const std::string& LauncherTexts::Get(Txt id) {
  if (!loaded_) Load();
  return texts_[static_cast<int>(id)];
}

void LauncherTexts::Load() {
  // Set before anything can throw, so files that cannot be read are tried once for each Use and
  // not again for every text.
  loaded_ = true;
  // All texts are English before a file is touched. If an exception ends the loop below early, the
  // rows not reached keep their English and those already found keep the file's text.
  for (int i = 0; i < static_cast<int>(Txt::Count); ++i) texts_[i] = kLauncherTexts[i].english;
  if (folder_.empty()) return;
  // A template that cannot be written (a read-only folder, one that is not
  // there) is no reason to say anything: the English texts stand in.
  try {
    TextLookup lookup(folder_, kLauncherSection);
    // Turns false at the first failed write. The remaining keys are still looked up, so a
    // read-only folder with a translation in it works, but no further write is tried.
    bool writable = true;
    for (int i = 0; i < static_cast<int>(Txt::Count); ++i) {
      if (lookup.Find(kLauncherTexts[i].key, &texts_[i])) {
        // The key counts as found even when its text is turned down, so nothing is added to the
        // template for it; English replaces it in memory only.
        if (NamesRetired(i, texts_[i])) texts_[i] = kLauncherTexts[i].english;
        continue;
      }
      // Find was given this slot to fill, so the English is set again whatever it left there.
      texts_[i] = kLauncherTexts[i].english;
      if (!writable) continue;
      try {
        lookup.AddToTemplate(kLauncherTexts[i].key, texts_[i]);
      } catch (const EIniFileException&) {
        writable = false;
      }
    }
    lookup.Release();
  } catch (const std::exception&) {
  }
}

namespace {

// Copies character by character without any code page, which is right for ASCII only: the kit's
// file names and decimal digits.
template <class Char>
std::basic_string<Char> Widened(const std::string& ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// The names and the size every text may hold, from their homes.
template <class Char>
const std::pair<const char*, std::basic_string<Char>>* KitValues(size_t* count) {
  // Built once for each character type and kept until the program ends, so pointers to its values
  // stay valid after the return.
  static const std::pair<const char*, std::basic_string<Char>> values[] = {
      {"settings_file", Widened<Char>(kit_files::kSettings)},
      {"library_file", Widened<Char>(kit_files::kLibrary)},
      {"launcher_file", Widened<Char>(kit_files::kLauncher)},
      {"game_width", Widened<Char>(std::to_string(window_settings::kGameWidth))},
      {"game_height", Widened<Char>(std::to_string(window_settings::kGameHeight))},
  };
  *count = std::size(values);
  return values;
}

// The value of the placeholder whose name `whole` holds from `at` for
// `size` characters: the caller's first, then the kit's; null for none.
template <class Char>
const std::basic_string<Char>* ValueOf(const std::basic_string<Char>& whole, size_t at, size_t size,
                                       Placeholders<Char> values) {
  // Compares one character at a time because the text may be wide while the names are narrow. The
  // equal length is required first, so {size} cannot match a longer name that begins the same way.
  auto named = [&](const char* name) {
    const std::string_view n(name);
    if (n.size() != size) return false;
    for (size_t i = 0; i < size; ++i)
      if (whole[at + i] != static_cast<Char>(n[i])) return false;
    return true;
  };
  // The caller's values come first, so a caller can override a kit value by passing the same name.
  // The pointer returned leads into the caller's list, which lives until the call to Say or
  // SayNarrow is over.
  for (const auto& [name, value] : values)
    if (named(name)) return &value;
  size_t count = 0;
  const auto* kit = KitValues<Char>(&count);
  for (size_t i = 0; i < count; ++i)
    if (named(kit[i].first)) return &kit[i].second;
  return nullptr;
}

// The narrow form keeps the text's bytes as they are, the wide one converts them first; the values
// must already be in the matching form.
template <class Char>
std::basic_string<Char> Fill(const std::string& text, Placeholders<Char> values) {
  std::basic_string<Char> out;
  out.reserve(text.size());
  std::basic_string<Char> whole;
  if constexpr (sizeof(Char) == 1) whole = text;
  else whole = text_encoding::CodePageToWide(text);
  // For "{width} x {height}" with 800 and 600, the first round finds braces at 0 and 6, writes 800
  // and goes on at 7. The second copies " x ", finds braces at 10 and 17, writes 600 and ends at
  // 18, the text's length.
  for (size_t at = 0; at < whole.size();) {
    const size_t open = whole.find(Char('{'), at);
    if (open == whole.npos) {
      out.append(whole, at, whole.npos);
      break;
    }
    out.append(whole, at, open - at);
    const size_t close = whole.find(Char('}'), open);
    const std::basic_string<Char>* value =
        close == whole.npos ? nullptr : ValueOf(whole, open + 1, close - open - 1, values);
    if (value) {
      out += *value;
      at = close + 1;
    } else {
      // Only the brace itself is written and the search resumes right behind it, so a known
      // placeholder further on is still filled: "{a{path}" gives "{a" and then the path. A brace
      // that is never closed ends up here too.
      out += whole[open];
      at = open + 1;
    }
  }
  return out;
}

}  // namespace

std::wstring Say(Txt id, Placeholders<wchar_t> values) {
  return Fill<wchar_t>(Texts().Get(id), values);
}

// Values are copied in byte for byte, so they have to be in the code page of the text.
std::string SayNarrow(Txt id, Placeholders<char> values) {
  return Fill<char>(Texts().Get(id), values);
}
