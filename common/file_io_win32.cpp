// file_io on Win32: UTF-8 names widened by text_encoding (the "\\?\" form beyond MAX_PATH), handles
// shared so that a live save's temporary file cannot be swept, and a rename
// that is on the disk when it returns.
#include <windows.h>

#include <algorithm>

#include "file_io_platform.h"
#include "paths.h"
#include "text_encoding.h"
#include "win32_helpers.h"

namespace file_io {

using seam::Op;

namespace platform {

struct Open {
  std::wstring path;  // the file, as CreateFileW takes it
  std::wstring temp;  // the temporary file while it is there
  HANDLE handle = INVALID_HANDLE_VALUE;
};

void Destroy(Open* open) { delete open; }

}  // namespace platform

namespace {

// Beyond MAX_PATH only the "\\?\" form of a full path gets through; the
// temporary file's name is longer than the file's, so that counts too.
std::wstring Wide(const std::string& path) {
  const std::wstring w = text_encoding::Utf8ToWide(path);
  if (w.size() + 32 < MAX_PATH || w.rfind(L"\\\\?\\", 0) == 0) return w;
  const std::wstring full = win32::PathFromCall([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(w.c_str(), size, buffer, nullptr);
  });
  if (full.empty()) return w;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Whether `name` is `base` followed by a temporary file's suffix.
bool IsTempName(std::wstring_view base, const std::wstring& name) {
  if (name.size() < base.size() || name.compare(0, base.size(), base) != 0) return false;
  std::string rest;
  for (wchar_t c : name.substr(base.size())) rest.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return IsTempSuffix(rest);
}

bool ReadOnlyOrFolder(DWORD attrs) {
  return attrs != INVALID_FILE_ATTRIBUTES &&
         (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace

std::string ShownPath(const std::string& path) { return text_encoding::Utf8ToCodePage(path); }

namespace platform {

OpenPtr Prepare(const std::string& path) {
  OpenPtr open(new Open);
  open->path = Wide(path);
  return open;
}

ReadResult OpenForReading(Open& open, uint64_t* size) {
  open.handle = CreateFileW(open.path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (open.handle == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                      : ReadResult::Unreadable;
  }
  LARGE_INTEGER bytes;
  if (!GetFileSizeEx(open.handle, &bytes) || bytes.QuadPart >= (1LL << 30))
    return ReadResult::Unreadable;
  *size = static_cast<uint64_t>(bytes.QuadPart);
  return ReadResult::Read;
}

int64_t ReadSome(Open& open, char* to, size_t room) {
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<size_t>(room, 1u << 30));
  return ReadFile(open.handle, to, ask, &got, nullptr) ? got : -1;
}

Target Inspect(Open& open) {
  const DWORD attrs = GetFileAttributesW(open.path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return Target::Missing;
  return ReadOnlyOrFolder(attrs) ? Target::Refused : Target::Writable;
}

// A live save keeps its file open without delete sharing, so its file stays.
void Sweep(Open& open) {
  const std::wstring folder = paths::FolderOf(open.path);
  const std::wstring_view base = paths::NameOf(open.path);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(
      paths::Joined(folder, std::wstring(base) + text_encoding::Utf8ToWide(TempSuffixPattern()))
          .c_str(),
      &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (IsTempName(base, found.cFileName) && Step(Op::RemoveDebris))
      DeleteFileW(paths::Joined(folder, found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

Created CreateTemp(Open& open, const std::string& suffix) {
  std::wstring temp = open.path;
  temp.append(suffix.begin(), suffix.end());
  // No sharing: a sweep by another save cannot delete it while we write.
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    open.handle = h;
    open.temp = temp;
    return Created::Made;
  }
  switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
      return Created::Exists;
    case ERROR_ACCESS_DENIED:
      return Created::Refused;
    default:
      return Created::Failed;
  }
}

// Shared for reading only: no other writer while the save is done.
bool OpenInPlace(Open& open) {
  open.handle = CreateFileW(open.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return open.handle != INVALID_HANDLE_VALUE;
}

bool WriteAt(Open& open, uint64_t offset, std::string_view content, Op op) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(open.handle, at, nullptr, FILE_BEGIN)) return false;
  while (!content.empty()) {
    DWORD chunk = static_cast<DWORD>(Chunk(content.size()));
    DWORD written = 0;
    if (!Step(op) || !WriteFile(open.handle, content.data(), chunk, &written, nullptr) ||
        written == 0)
      return false;
    content.remove_prefix(written);
  }
  return true;
}

bool Flush(Open& open, Op op) { return Step(op) && FlushFileBuffers(open.handle); }

bool SizeTo(Open& open, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return Step(Op::SizeFile) && SetFilePointerEx(open.handle, at, nullptr, FILE_BEGIN) &&
         SetEndOfFile(open.handle);
}

// Extending the file takes the room: a full disk refuses it while the
// old text is still whole.
bool MakeRoom(Open& open, uint64_t size) { return SizeTo(open, size); }

// The handle shares no writing already.
void HoldForRewrite(Open&) {}

bool ReadyTemp(Open&) { return true; }

bool RenameOver(Open& open) {
  CloseHandle(open.handle);
  open.handle = INVALID_HANDLE_VALUE;
  const DWORD attrs = GetFileAttributesW(open.path.c_str());
  if (ReadOnlyOrFolder(attrs)) return false;
  // The replacement keeps what the player set on the file.
  const DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & kept))
    SetFileAttributesW(open.temp.c_str(), attrs & kept);

  // Write-through: the rename is on the disk when the call returns.
  const DWORD how = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!Step(how & MOVEFILE_WRITE_THROUGH ? Op::RenameWriteThrough : Op::Rename)) return false;
  // A reader that holds the file without delete sharing (the game, for a
  // moment) blocks the rename; wait a little for it.
  for (int tries = 0;; ++tries) {
    if (MoveFileExW(open.temp.c_str(), open.path.c_str(), how)) break;
    DWORD err = GetLastError();
    if (tries >= 10 || (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION)) return false;
    Sleep(20);
  }
  open.temp.clear();
  return true;
}

void Close(Open& open) {
  if (open.handle != INVALID_HANDLE_VALUE) CloseHandle(open.handle);
  open.handle = INVALID_HANDLE_VALUE;
  if (!open.temp.empty() && Step(Op::RemoveTemp)) DeleteFileW(open.temp.c_str());
  open.temp.clear();
}

uint64_t ProcessId() { return GetCurrentProcessId(); }

void SetDiskFullError() { SetLastError(ERROR_DISK_FULL); }

}  // namespace platform

}  // namespace file_io
