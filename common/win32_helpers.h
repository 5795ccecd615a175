// What the programs' Win32 code (the launcher, the editor's entry) needs
// in several places: a handle's owner, the whole text of a call that writes
// a path into a buffer, a routine looked up by name, a process start that
// outlasts Wine's passing refusal, the system's text of an error, whether a
// file or folder is there. Wide text to UTF-8 and back is text_encoding's
// (WideToUtf8), the parts of a path paths'.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// A handle closed when it goes; an invalid one is held as none.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// The longest text PathFromCall asks for, in characters: far beyond any
// path (32767) or environment variable (32767).
constexpr size_t kLongestText = size_t{1} << 20;

// The whole text that `call(buffer, size)` writes, however long: the call
// returns the text's length when it fits, and when it does not either the
// size it needs (GetFullPathNameW, GetEnvironmentVariableW,
// GetSystemDirectoryW ...) or `size` itself (GetModuleFileNameW, which cuts
// the text). Empty when the call fails (returns 0).
template <class Call>
std::wstring PathFromCall(Call call) {
  std::wstring text(MAX_PATH + 1, L'\0');
  for (;;) {
    const size_t size = text.size();
    const size_t n = static_cast<size_t>(call(text.data(), static_cast<DWORD>(size)));
    if (n < size) {
      text.resize(n);
      return text;
    }
    if (size >= kLongestText) return std::wstring();
    text.resize(n + 1 > size * 2 ? n + 1 : size * 2);
  }
}

// The routine `name` of `module`, as the type its caller declares (a routine
// that a system may lack, or that no header names); null when the module or
// the routine is not there.
template <class Routine>
Routine RoutineOf(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Calls `create` (a CreateProcessW call, returning its BOOL) and, when it
// fails with ERROR_INTERNAL_ERROR, once more. Wine, under load, now and then
// fails a start so: the new process died in Wine's own start-up, before any
// of its code, and nothing of it is left. A second start does not meet it.
// `*again` (when given) says whether there was a second. The last error is
// the last call's.
template <class Create>
bool StartProcess(Create create, bool* again = nullptr) {
  if (again) *again = false;
  if (create()) return true;
  if (GetLastError() != ERROR_INTERNAL_ERROR) return false;
  if (again) *again = true;
  return create() != FALSE;
}

// The full path of the running program.
inline std::wstring ProgramPath() {
  return PathFromCall(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

// The value of the environment variable `name`; empty when it is not set.
inline std::wstring EnvironmentVariable(const wchar_t* name) {
  return PathFromCall(
      [name](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(name, buffer, size); });
}

// The system's text for a Windows error, without its closing full stop;
// empty when the system has none.
inline std::wstring SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  return text;
}

// `path` made absolute against the current folder; as given when the
// system cannot.
inline std::wstring FullPath(const std::wstring& path) {
  const std::wstring full = PathFromCall([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
  });
  return full.empty() ? path : full;
}

// A file is there, and is no folder.
inline bool FileThere(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool FolderThere(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace win32
