/*
 * Turns the facts gathered during one start into the text of its log record. Facts still empty get
 * no line, so the lines present show how far the start came. The outcome goes last, and the text
 * is returned for the caller to append.
 */
#include "start_record.h"

#include "hex.h"
#include "start_log.h"
#include "text_encoding.h"

namespace {

// The number as it was set, so that a key set to 0 stays distinct from one not set.
std::string Switch(const window_settings::Key& key) {
  return key.set ? std::to_string(key.value) : "unset";
}

}  // namespace

// A refusal outranks `cancelled`, and that outranks a game that ran; when none of the three holds,
// the record has no outcome line.
std::string StartRecord(const StartFacts& facts, const std::optional<Outcome>& refused,
                        bool cancelled) {
  start_log::Record record(facts.time + " " + facts.kit_version);
  record.Add("system",
             "Windows " + facts.windows + (facts.wine.empty() ? "" : ", Wine " + facts.wine));
  record.Add("launcher", facts.launcher);
  record.Add("started", facts.in_its_place ? "in the game's place" : "by its own name");
  record.Add("arguments", facts.arguments);
  if (!facts.game.empty()) record.Add("game", facts.game);
  if (!facts.game_check.empty()) record.Add("game check", facts.game_check);
  if (!facts.library.empty()) record.Add("library", facts.library);
  if (!facts.library_check.empty()) record.Add("library check", facts.library_check);
  if (const auto& s = facts.settings) {
    record.Add("size", std::to_string(s->Width()) + " x " + std::to_string(s->Height()) +
                           (s->Unset() ? " (none set)" : ""));
    record.Add("mode", "fullscreen " + Switch(s->fullscreen) + ", centre " + Switch(s->centre) +
                           ", lockmouse " + Switch(s->lockmouse) + ", asksize " +
                           Switch(s->asksize) + ", dpiaware " + Switch(s->dpiaware));
  }
  if (const auto& s = facts.screen)
    record.Add("screen",
               std::to_string(s->monitor.width) + " x " + std::to_string(s->monitor.height) +
                   (s->scaled ? ", scaled: the game left unaware" : ", the monitor's pixels"));
  // All the values share one line, parted by blanks, in the order they were read.
  if (!facts.sites.empty()) {
    std::string sites;
    for (uint32_t value : facts.sites) sites += (sites.empty() ? "" : " ") + Hex(value);
    record.Add("sites", sites);
  }
  for (const std::wstring& trouble : facts.troubles) record.Add("trouble", trouble);
  if (refused) {
    record.Add("outcome",
               "refused, exit code " + std::to_string(static_cast<int>(refused->refusal)));
    record.Add("message", refused->message);
    // A game refused by its check has that check as its detail: said once.
    const std::string detail = text_encoding::WideToUtf8(refused->detail);
    // Compared as UTF-8, the form `game_check` is held in.
    if (!detail.empty() && detail != facts.game_check) record.Add("detail", detail);
  } else if (cancelled) {
    record.Add("outcome", "the size window was closed without Start");
  } else if (facts.ran) {
    // Tenths of a second, cut and not rounded: 83456 ms gives 83 and 456 / 100 = 4, so "83.4 s".
    // The exit code stands in hex too, where a crash is easier to recognise: 3221225477 is
    // C0000005, an access violation.
    record.Add("outcome", "the game ran " + std::to_string(facts.milliseconds / 1000) + "." +
                              std::to_string(facts.milliseconds % 1000 / 100) + " s, exit code " +
                              std::to_string(facts.exit_code) + " (" +
                              Hex(static_cast<uint32_t>(facts.exit_code)) + ")");
  }
  return record.Text();
}
