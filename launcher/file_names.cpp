#include "file_names.h"

#include "kit_files.h"
#include "paths.h"

namespace {

char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

template <class A, class B>
bool SameIgnoringCase(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(static_cast<char32_t>(a[i])) != Lower(static_cast<char32_t>(b[i]))) return false;
  return true;
}

// A program's name without ".exe".
constexpr std::string_view Stem(std::string_view program) {
  return program.substr(0, program.size() - (sizeof kit_files::kProgramExtension - 1));
}

}  // namespace

bool StartsWithIgnoringCase(std::wstring_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // A char above 0x7F is not a letter A to Z either way.
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::wstring_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         SameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) { return SameIgnoringCase(a, b); }

bool EqualIgnoringCase(std::wstring_view a, std::string_view b) { return SameIgnoringCase(a, b); }

bool UnderOwnName(std::wstring_view file_name) {
  return StartsWithIgnoringCase(file_name, Stem(kit_files::kLauncher));
}

bool IsKitProgram(std::wstring_view name) {
  return EndsWithIgnoringCase(name, kit_files::kProgramExtension) &&
         (UnderOwnName(name) || EqualIgnoringCase(name, kit_files::kEditor));
}

std::string SettingsFileIn(std::string_view folder) {
  return paths::Joined(folder, kit_files::kSettings);
}
