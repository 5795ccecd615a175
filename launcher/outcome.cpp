/*
 * Turns what went wrong into an Outcome: a refusal code, the message for the player and, for some,
 * a detail for the log. The messages come from the translatable texts through Say, while the
 * details are fixed English with the raw values. Smaller texts are finished first and then handed
 * as values to the sentence around them. Advice on starting the game directly is added only to
 * some refusals, so a new one has to choose.
 */
#include "outcome.h"

#include "hex.h"

#include "launcher_texts.h"
#include "paths.h"
#include "text_encoding.h"

using game_build::FileCheck;
using game_build::FileFacts;

namespace {

// The advice that follows every refusal where the game itself could run.
std::wstring DirectStart() { return L" " + Say(Txt::DirectStart); }

// The system's text of an error, or words of our own where it has none.
std::wstring ErrorText(const std::wstring& text) {
  return text.empty() ? Say(Txt::UnknownError) : text;
}

// Windows did not start `program`. Some of the system's texts for that name
// the program as %1; the name itself may hold "%1" too.
std::wstring StartRefusedText(const std::wstring& program, uint32_t error,
                              const std::wstring& text) {
  // The search goes on behind the inserted name. With a program named "a%1.exe", the text "%1 is
  // bad" is replaced at 0 and the search resumes at 7; without that step it would find the name's
  // own %1 again and never end.
  std::wstring named = text;
  const std::wstring_view name = paths::NameOf(program);
  for (size_t at = 0; (at = named.find(L"%1", at)) != std::wstring::npos; at += name.size())
    named.replace(at, 2, name);
  return Say(Txt::StartRefused,
             {{"game", program}, {"code", std::to_wstring(error)}, {"error", ErrorText(named)}});
}

}  // namespace

std::wstring MachineName(uint16_t machine) {
  switch (machine) {
    case pe::kMachineI386:
      return L"32-bit x86";
    case pe::kMachineAmd64:
      return L"64-bit x86";
    case pe::kMachineArm:
      return L"32-bit ARM";
    case pe::kMachineArm64:
      return L"64-bit ARM";
  }
  // These names are not in the table of texts, so they stay English inside a translated sentence.
  return L"machine " + Hex<wchar_t>(machine);
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// FileCheck grows. The empty text at the end is for values outside the enumeration.
std::wstring DescribeCheck(const FileFacts& facts) {
  switch (facts.check) {
    case FileCheck::Build:
      return Say(Txt::CheckGame);
    case FileCheck::Unreadable:
      return Say(Txt::CheckUnreadable);
    case FileCheck::NotProgram:
      return Say(Txt::CheckNotProgram);
    case FileCheck::OtherMachine:
      return Say(Txt::CheckOtherMachine, {{"machine", Hex<wchar_t>(facts.machine)}});
    case FileCheck::OtherImageBase:
      return Say(Txt::CheckOtherImageBase);
    case FileCheck::SitesOutside:
      return Say(Txt::CheckRowsOutside);
    case FileCheck::OtherWindowProc:
      return Say(Txt::CheckOtherBuild);
  }
  return L"";
}

// Goes without Say, so describing a check for the log does not cause the text files to be read.
std::string CheckDetail(const FileFacts& facts) {
  switch (facts.check) {
    case FileCheck::Build:
      return "the build";
    case FileCheck::Unreadable:
      return "cannot be read";
    case FileCheck::NotProgram:
      return "not a Windows program";
    case FileCheck::OtherMachine:
      return "machine " + Hex(facts.machine);
    case FileCheck::OtherImageBase:
      return "image base " + Hex(facts.image_base) + ", the build's " + Hex(game_build::kImageBase);
    case FileCheck::SitesOutside:
      return "image base " + Hex(facts.image_base) + ", its image does not hold the sites";
    case FileCheck::OtherWindowProc:
      return "window procedure " + Hex(facts.window_proc_value) + ", the build's " +
             Hex(game_build::kHostWindowProc);
  }
  return "";
}

std::string LibraryCheckDetail(const LibraryFacts& facts) {
  switch (facts.check) {
    case LibraryCheck::Fits:
      return "fits";
    case LibraryCheck::NotProgramFile:
      return "not a program file";
    case LibraryCheck::Unreadable:
      return "cannot be read (error " + std::to_string(facts.error) + ")";
    case LibraryCheck::CutShort:
      return "cut short";
    case LibraryCheck::Program:
      return "a program, not a DLL";
    case LibraryCheck::OtherMachine:
      return "machine " + Hex(facts.machine);
  }
  return "";
}

Outcome GameMissingOutcome(const std::wstring& path) {
  return {Refusal::GameMissing, Say(Txt::GameMissing, {{"path", path}})};
}

Outcome GameUnreadableOutcome(const std::wstring& path, const std::wstring& text) {
  // Shares its code with the missing file, so a script sees 103 for both and only the message
  // tells them apart.
  return {Refusal::GameMissing,
          Say(Txt::GameUnreadable, {{"path", path}, {"error", ErrorText(text)}})};
}

Outcome NotTheGameOutcome(const std::wstring& path, const FileFacts& facts) {
  const std::wstring detail = text_encoding::Utf8ToWide(CheckDetail(facts));
  // OtherMachine is named on its own, so it ends here whatever IsProgram says of it. This branch
  // leaves out the advice to start the game directly, which the other one adds.
  if (!game_build::IsProgram(facts.check) || facts.check == FileCheck::OtherMachine)
    return {Refusal::NotX86Program,
            Say(Txt::NotX86Program, {{"path", path}, {"what", DescribeCheck(facts)}}), detail};
  return {Refusal::NotTheBuild,
          Say(Txt::NotTheBuild, {{"path", path}, {"what", DescribeCheck(facts)}}) + DirectStart(),
          detail};
}

Outcome LibraryMissingOutcome(const std::wstring& library) {
  return {Refusal::LibraryMissing,
          Say(Txt::LibraryMissing, {{"library", library}}) + DirectStart()};
}

Outcome LibraryUnusableOutcome(const std::wstring& library, const LibraryFacts& facts,
                               const std::wstring& error_text) {
  std::wstring what;
  switch (facts.check) {
    // Callers do not pass Fits; it is listed to keep the switch complete and would read as no
    // program file.
    case LibraryCheck::Fits:
    case LibraryCheck::NotProgramFile:
      what = Say(Txt::LibraryNotProgramFile);
      break;
    case LibraryCheck::Unreadable:
      what = Say(Txt::LibraryUnreadable,
                 {{"code", std::to_wstring(facts.error)}, {"error", ErrorText(error_text)}});
      break;
    case LibraryCheck::CutShort:
      what = Say(Txt::LibraryCutShort);
      break;
    case LibraryCheck::Program:
      what = Say(Txt::LibraryIsProgram);
      break;
    case LibraryCheck::OtherMachine:
      // For an AMD64 file the text begins "it is a 64-bit x86 DLL", followed by the machine the
      // game needs.
      what = Say(Txt::LibraryOtherMachine, {{"machine", MachineName(facts.machine)},
                                            {"wanted", MachineName(game_build::kMachine)}});
      break;
  }
  return {Refusal::LibraryUnusable,
          Say(Txt::LibraryUnusable, {{"library", library}, {"what", what}}) + DirectStart()};
}

Outcome LibraryNotLoadedOutcome(const std::wstring& library, const std::wstring& game) {
  // The same code as for a file that failed its check beforehand; the message tells that here the
  // game was already loading it.
  return {Refusal::LibraryUnusable,
          Say(Txt::LibraryNotLoaded, {{"library", library}, {"game", game}}) + DirectStart()};
}

Outcome PatchNotTakenOutcome(const std::wstring& library, const std::wstring& what,
                             const std::wstring& detail) {
  return {Refusal::PatchNotTaken,
          Say(Txt::PatchNotTaken, {{"library", library}, {"what", what}}) + DirectStart(), detail};
}

Outcome StartRefusedOutcome(const std::wstring& game, uint32_t error, const std::wstring& text) {
  std::wstring advice;
  // Only these two errors bring advice of their own; for others it stays empty and the sentence
  // ends with the system's text.
  if (error == 740)  // ERROR_ELEVATION_REQUIRED
    advice = L" " + Say(Txt::AdviceElevation);
  else if (error == 5)  // ERROR_ACCESS_DENIED
    advice = L" " + Say(Txt::AdviceDenied);
  return {Refusal::StartRefused, StartRefusedText(game, error, text) + advice};
}

std::wstring EditorNotStartedText(const std::wstring& editor, uint32_t error,
                                  const std::wstring& text) {
  // Returns a plain text without a refusal code, and leaves out the advice above, whose words are
  // about the game.
  return StartRefusedText(editor, error, text);
}

// `step` has to be a finished text such as Say(Txt::StepLoadInTime). Values are not searched for
// placeholders, so a {library_file} left in it would reach the player as written.
Outcome FailedOutcome(const std::wstring& step, uint32_t error, const std::wstring& text) {
  return {Refusal::Failed,
          Say(Txt::Failed,
              {{"step", step}, {"code", std::to_wstring(error)}, {"error", ErrorText(text)}}) +
              DirectStart()};
}

Outcome EndedLoadingOutcome(const std::wstring& game, uint32_t status, const std::wstring& dll) {
  // An empty `dll` means the name is not known, and the general text is used. Both texts carry the
  // status, and both end with the code Failed.
  if (!dll.empty())
    return {Refusal::Failed,
            Say(Txt::DllMissing, {{"game", game}, {"status", Hex<wchar_t>(status)}, {"dll", dll}})};
  return {Refusal::Failed,
          Say(Txt::EndedLoading, {{"game", game}, {"status", Hex<wchar_t>(status)}})};
}
