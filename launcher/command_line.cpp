#include "command_line.h"

#include "ascii_case.h"
#include "kit_files.h"

namespace {

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

size_t SkipBlanks(std::wstring_view text, size_t at) {
  while (at < text.size() && Blank(text[at])) ++at;
  return at;
}

// The program name: quoted to the next quote, or up to a blank; no escapes.
size_t SkipProgramName(std::wstring_view raw) {
  size_t at = 0;
  bool quoted = false;
  for (; at < raw.size(); ++at) {
    if (raw[at] == L'"') quoted = !quoted;
    else if (Blank(raw[at]) && !quoted) break;
  }
  return at;
}

// One argument by the rules of the C runtime: 2n backslashes before a quote
// give n and the quote toggles quoting, 2n+1 give n and a literal quote,
// others are literal; "" inside quotes is a literal quote.
size_t ParseArgument(std::wstring_view raw, size_t at, std::wstring* out) {
  bool quoted = false;
  while (at < raw.size() && (quoted || !Blank(raw[at]))) {
    size_t slashes = 0;
    while (at < raw.size() && raw[at] == L'\\') ++slashes, ++at;
    if (at < raw.size() && raw[at] == L'"') {
      out->append(slashes / 2, L'\\');
      if (slashes % 2) {
        out->push_back(L'"');
      } else if (quoted && at + 1 < raw.size() && raw[at + 1] == L'"') {
        out->push_back(L'"');
        ++at;
      } else {
        quoted = !quoted;
      }
      ++at;
    } else {
      out->append(slashes, L'\\');
      if (at < raw.size() && (quoted || !Blank(raw[at]))) out->push_back(raw[at++]);
    }
  }
  return at;
}

}  // namespace

GameCommand SplitCommandLine(std::wstring_view raw) {
  GameCommand command;
  size_t at = SkipBlanks(raw, SkipProgramName(raw));
  if (at == raw.size()) return command;
  at = SkipBlanks(raw, ParseArgument(raw, at, &command.game));
  // A front end that starts the launcher in the game's place by its own
  // name gives it the game's arguments alone: they all go to the game.
  if (!ascii_case::EndsWith(command.game, kit_files::kProgramExtension)) return StandInCommand(raw);
  command.rest = std::wstring(raw.substr(at));
  return command;
}

GameCommand StandInCommand(std::wstring_view raw) {
  GameCommand command;
  command.rest = std::wstring(raw.substr(SkipBlanks(raw, SkipProgramName(raw))));
  return command;
}

std::wstring GameCommandLine(std::wstring_view path, std::wstring_view rest) {
  // A Windows path holds no quote, so quoting it needs no escapes.
  std::wstring line = L"\"";
  line += path;
  line += L"\"";
  if (!rest.empty()) {
    line += L" ";
    line += rest;
  }
  return line;
}
