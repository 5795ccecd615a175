// What the launcher can end with other than the game's own exit code: each
// refusal has a code of its own and a message that says what to do, in the
// launcher's texts (launcher_texts.h); a size window closed without Start
// has one too.
#pragma once

#include "game_file.h"
#include "library_file.h"

#include <cstdint>
#include <string>
#include <utility>

// The launcher's own exit codes, clear of the small ones games and scripts
// use.
enum class Refusal : int {
  NoGame = 101,           // no argument, and no game in the launcher's folder
  SeveralGames = 102,     // no argument, and more than one
  GameMissing = 103,      // the game's file is not there or cannot be read
  NotX86Program = 104,    // not a 32-bit x86 Windows program
  NotTheBuild = 105,      // a program, but not the build the library fits
  LibraryMissing = 106,   // no library beside the launcher
  LibraryUnusable = 107,  // the library is no DLL the game can load (seen in its file
                          // before the game exists), or the game did not load it
  PatchNotTaken = 108,    // loaded, but the game's sites do not show the patch
  StartRefused = 109,     // Windows did not start the game
  Failed = 110,           // anything else on the way; the game was not left running
};
// Not a refusal (no box): the player closed the size window without Start.
constexpr int kCancelled = 111;

struct Outcome {
  Outcome(Refusal refusal = Refusal::Failed, std::wstring message = {}, std::wstring detail = {})
      : refusal(refusal), message(std::move(message)), detail(std::move(detail)) {}
  Refusal refusal;
  std::wstring message;  // the box's, in the player's words
  std::wstring detail;   // the start log's too: addresses, site numbers
};

// What a file's check found, in the start log's words (English, with the
// addresses the box leaves out).
std::string CheckDetail(const game_build::FileFacts& facts);
std::string LibraryCheckDetail(const LibraryFacts& facts);

// Why a file is not the game, in a few words ("not a program", ...).
std::wstring DescribeCheck(const game_build::FileFacts& facts);

Outcome GameMissingOutcome(const std::wstring& path);
// `text` is the system's description of the error that kept it unread.
Outcome GameUnreadableOutcome(const std::wstring& path, const std::wstring& text);
// For a file that is not the build: NotX86Program or NotTheBuild.
Outcome NotTheGameOutcome(const std::wstring& path, const game_build::FileFacts& facts);
Outcome LibraryMissingOutcome(const std::wstring& library);
// The library's file is not one the game can load (`facts.check` is not
// Fits); `error_text` is the system's text of facts.error when Unreadable.
Outcome LibraryUnusableOutcome(const std::wstring& library, const LibraryFacts& facts,
                               const std::wstring& error_text = L"");
Outcome LibraryNotLoadedOutcome(const std::wstring& library, const std::wstring& game);
// `what` says which sites disagree, `detail` the site and what it holds.
Outcome PatchNotTakenOutcome(const std::wstring& library, const std::wstring& what,
                             const std::wstring& detail = L"");
// `error` is the Windows error code of the refused start, `text` its
// description by the system as it comes, %1 for the program included (here
// and below: empty when it has none).
Outcome StartRefusedOutcome(const std::wstring& game, uint32_t error, const std::wstring& text);
// The size window's box when Windows did not start the key editor: the
// same sentence, for the editor's program.
std::wstring EditorNotStartedText(const std::wstring& editor, uint32_t error,
                                  const std::wstring& text);
Outcome FailedOutcome(const std::wstring& step, uint32_t error, const std::wstring& text);
// The game ended while Windows loaded it, with the NTSTATUS `status`;
// `dll`, when known, is the DLL it needs that was not found.
Outcome EndedLoadingOutcome(const std::wstring& game, uint32_t status, const std::wstring& dll);
// A PE file's machine as a player reads it ("32-bit x86"), else "machine"
// and its value.
std::wstring MachineName(uint16_t machine);
