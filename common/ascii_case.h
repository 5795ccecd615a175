// The one rule of case the kit compares names by: the letters A to Z match
// a to z, every other character (a byte, a UTF-16 unit) only itself. It is
// the same for the settings files' section and key names and for the file
// names the launcher looks for: the kit's own names are ASCII, and the rule
// does not change with the system's locale.
#pragma once

#include <string_view>
#include <type_traits>

namespace ascii_case {

template <class C>
constexpr char32_t Lower(C c) {
  const char32_t u = static_cast<std::make_unsigned_t<C>>(c);
  return u >= U'A' && u <= U'Z' ? u - U'A' + U'a' : u;
}

template <class A, class B>
constexpr bool Same(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

inline bool Equal(std::wstring_view a, std::wstring_view b) { return Same(a, b); }
inline bool Equal(std::wstring_view a, std::string_view b) { return Same(a, b); }

inline bool StartsWith(std::wstring_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Same(text.substr(0, prefix.size()), prefix);
}
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Same(text.substr(0, prefix.size()), prefix);
}

inline bool EndsWith(std::wstring_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && Same(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace ascii_case
