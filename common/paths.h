// The parts of a path, by one rule for every program and platform: the
// kit's paths are Windows paths, so "\" and "/" both separate, and a path
// may begin with a drive ("C:") or a share ("\\server\share"); that begin
// is its root. Natively, where only the tests run, the same rule holds.
//
//   path                  FolderOf            NameOf
//   C:\Games\qv4.exe      C:\Games            qv4.exe
//   C:\Games\             C:\Games            (empty)
//   C:\qv4.exe            C:\                 qv4.exe
//   C:\                   C:\                 (empty)
//   C:qv4.exe             C:                  qv4.exe
//   \\server\share\a      \\server\share\     a
//   \\server\share        \\server\share      (empty)
//   qv4.exe               .                   qv4.exe
//
// A folder keeps its separator only where it is a root's (so that it still
// names the root, not the drive's current folder); Joined puts a name into
// any folder, with or without one at its end.
#pragma once

#include <string>
#include <string_view>

namespace paths {

template <class C>
constexpr bool IsSeparator(C c) {
  return c == C('\\') || c == C('/');
}

// The length of the root `path` begins with: "C:", "C:\", "\", "\\server\share"
// (and the "\\?\C:" of a long path, read as a share); 0 for a relative path.
template <class C>
size_t RootLength(std::basic_string_view<C> path) {
  const size_t n = path.size();
  if (n >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t end = 2;
    for (int part = 0; part < 2; ++part) {
      while (end < n && !IsSeparator(path[end])) ++end;
      if (part == 0 && end < n) ++end;
    }
    return end < n ? end + 1 : end;
  }
  size_t end = 0;
  const C d = n ? path[0] : C(0);
  if (n >= 2 && path[1] == C(':') && ((d >= C('a') && d <= C('z')) || (d >= C('A') && d <= C('Z'))))
    end = 2;
  if (end < n && IsSeparator(path[end])) ++end;
  return end;
}

// Where the name begins: past the last separator, or past the root.
template <class C>
size_t NameStart(std::basic_string_view<C> path) {
  size_t start = RootLength(path);
  for (size_t i = start; i < path.size(); ++i)
    if (IsSeparator(path[i])) start = i + 1;
  return start;
}

// The folder `path` lies in: what comes before its name, without the
// separators at its end unless they are the root's; "." for a bare name.
template <class C>
std::basic_string<C> FolderOf(std::basic_string_view<C> path) {
  const size_t root = RootLength(path);
  size_t end = NameStart(path);
  if (end == 0) return std::basic_string<C>(1, C('.'));
  while (end > root && IsSeparator(path[end - 1])) --end;
  return std::basic_string<C>(path.substr(0, end));
}
inline std::string FolderOf(const std::string& path) { return FolderOf(std::string_view(path)); }
inline std::wstring FolderOf(const std::wstring& path) { return FolderOf(std::wstring_view(path)); }

// The last part of `path`, after its folder; empty when it ends in a
// separator or is a root.
template <class C>
std::basic_string_view<C> NameOf(std::basic_string_view<C> path) {
  return path.substr(NameStart(path));
}
inline std::string_view NameOf(const std::string& path) { return NameOf(std::string_view(path)); }
inline std::wstring_view NameOf(const std::wstring& path) {
  return NameOf(std::wstring_view(path));
}

// `name` in `folder`: a separator between them unless the folder ends in one
// or is a bare drive ("C:"); the one the folder already uses, else the
// platform's. An empty folder leaves the name as it is.
template <class C>
std::basic_string<C> Joined(std::basic_string_view<C> folder, std::basic_string_view<C> name) {
  std::basic_string<C> path(folder);
  const bool bare_drive = folder.size() == 2 && RootLength(folder) == 2;
  if (!folder.empty() && !IsSeparator(folder.back()) && !bare_drive) {
#ifdef _WIN32
    C separator = C('\\');
#else
    C separator = C('/');
#endif
    for (C c : folder)
      if (IsSeparator(c)) separator = c;
    path.push_back(separator);
  }
  path.append(name);
  return path;
}
inline std::string Joined(std::string_view folder, std::string_view name) {
  return Joined<char>(folder, name);
}
inline std::wstring Joined(std::wstring_view folder, std::wstring_view name) {
  return Joined<wchar_t>(folder, name);
}

}  // namespace paths
