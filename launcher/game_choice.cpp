/*
 * Sorts the candidates into builds and other programs, and returns an index only when there is
 * exactly one build; otherwise the outcome gets a text that lists what was seen.
 */
#include "game_choice.h"

#include "launcher_texts.h"

using game_build::FileCheck;

namespace {

std::wstring List(const std::vector<std::wstring>& items) {
  std::wstring text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? L", " : L"") + items[i];
  return text;
}

}  // namespace

int ChooseGame(const std::wstring& folder, const std::vector<Candidate>& candidates,
               Outcome* outcome, bool in_its_place) {
  std::vector<std::wstring> builds, others;
  int found = -1;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].facts.check == FileCheck::Build) {
      builds.push_back(candidates[i].name);
      // Keeps the last build's index, which is returned only when it is the sole one: builds at 0
      // and 2 leave 2 here, and the result is still -1.
      found = static_cast<int>(i);
    } else {
      others.push_back(Say(Txt::FoundProgram, {{"program", candidates[i].name},
                                               {"what", DescribeCheck(candidates[i].facts)}}));
    }
  }
  if (builds.size() == 1) return found;
  if (builds.empty()) {
    // An empty folder gets its own wording, so the message never shows an empty list.
    const std::wstring seen =
        others.empty() ? Say(Txt::FoundNothing) : Say(Txt::FoundPrograms, {{"list", List(others)}});
    *outcome = {Refusal::NoGame, Say(in_its_place ? Txt::NoGameInItsPlace : Txt::NoGame,
                                     {{"folder", folder}, {"found", seen}})};
  } else {
    *outcome = {Refusal::SeveralGames,
                Say(in_its_place ? Txt::SeveralGamesInItsPlace : Txt::SeveralGames,
                    {{"folder", folder}, {"list", List(builds)}, {"example", builds[0]}})};
  }
  return -1;
}
