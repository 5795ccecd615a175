#include "file_io.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace file_io {

namespace seam {
namespace {
std::atomic<int> taken{0};
std::atomic<int> armed_at{-1};
std::atomic<Fault> armed{Fault::None};
std::atomic<bool> crashed{false};
std::atomic<size_t> chunk{size_t{1} << 24};
std::atomic<bool> refuse_new{false};
std::atomic<bool> recording{false};
std::mutex recorded_mutex;
std::vector<Op> recorded;
}  // namespace

std::atomic<bool> refuse_reads{false};

void RefuseNewFiles(bool refuse) { refuse_new = refuse; }
void RefuseReads(bool refuse) { refuse_reads = refuse; }

void Arm(int step, Fault fault) {
  armed = fault;
  armed_at = taken + step;
}
void Reset() {
  armed = Fault::None;
  armed_at = -1;
  crashed = false;
  taken = 0;
  refuse_new = false;
  refuse_reads = false;
  chunk = size_t{1} << 24;
  recording = false;
  std::lock_guard<std::mutex> lock(recorded_mutex);
  recorded.clear();
}
void Record() { recording = true; }
std::vector<Op> Recorded() {
  std::lock_guard<std::mutex> lock(recorded_mutex);
  return recorded;
}
const char* Name(Op op) {
  switch (op) {
    case Op::RemoveDebris:
      return "RemoveDebris";
    case Op::CreateTemp:
      return "CreateTemp";
    case Op::WriteTemp:
      return "WriteTemp";
    case Op::FlushTemp:
      return "FlushTemp";
    case Op::Rename:
      return "Rename";
    case Op::RenameWriteThrough:
      return "RenameWriteThrough";
    case Op::FlushFolder:
      return "FlushFolder";
    case Op::RemoveTemp:
      return "RemoveTemp";
    case Op::ReserveFile:
      return "ReserveFile";
    case Op::SizeFile:
      return "SizeFile";
    case Op::WriteFile:
      return "WriteFile";
    case Op::FlushFile:
      return "FlushFile";
  }
  return "?";
}
int StepsTaken() { return taken; }
bool Crashed() { return crashed; }
void SetWriteChunk(size_t bytes) { chunk = bytes ? bytes : 1; }
}  // namespace seam

namespace {

const char kTempMark[] = ".qv4save-";
const char kTempEnd[] = ".tmp";

using seam::Op;

// Whether this step of a save may go ahead (see file_io::seam).
bool Step(Op op) {
  bool ok = true;
  if (seam::crashed) {
    ok = false;
  } else {
    if (seam::recording) {
      std::lock_guard<std::mutex> lock(seam::recorded_mutex);
      seam::recorded.push_back(op);
    }
    if (seam::taken++ == seam::armed_at && seam::armed != seam::Fault::None) {
      if (seam::armed == seam::Fault::Crash) seam::crashed = true;
      ok = false;
    }
  }
#ifdef _WIN32
  if (!ok) SetLastError(ERROR_DISK_FULL);
#else
  if (!ok) errno = ENOSPC;
#endif
  return ok;
}

size_t Chunk(size_t left) {
  size_t c = seam::chunk;
  if (c > (size_t{1} << 30)) c = size_t{1} << 30;
  return left < c ? left : c;
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// What follows the file's name in the name of one of its temporary files.
std::string TempSuffix() {
  static std::atomic<uint32_t> counter{0};
  uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#ifdef _WIN32
  uint64_t pid = GetCurrentProcessId();
#else
  uint64_t pid = static_cast<uint64_t>(getpid());
#endif
  uint32_t x = static_cast<uint32_t>(t ^ (t >> 32) ^ (pid * 2654435761u)) + counter++ * 40503u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", x);
  return std::string(kTempMark) + hex + kTempEnd;
}

bool IsTempSuffix(std::string_view rest) {
  size_t mark = sizeof kTempMark - 1, end = sizeof kTempEnd - 1;
  if (rest.size() != mark + 8 + end || rest.substr(0, mark) != kTempMark ||
      rest.substr(mark + 8) != kTempEnd)
    return false;
  for (char c : rest.substr(mark, 8))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

bool IsTempOf(std::string_view path, std::string_view name) {
  size_t cut = path.find_last_of("\\/");
  std::string_view base = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return name.substr(0, base.size()) == base &&
         IsTempSuffix(name.substr(std::min(base.size(), name.size())));
}

ReadResult ReadAll(const std::string& path, std::string* content) {
  Content bytes;
  ReadResult result = ReadAll(path, &bytes);
  content->assign(bytes.View());
  return result;
}

namespace {
// Room for `more` bytes past what is held: a file that grew while read.
void Grow(Content* content, size_t more) {
  std::unique_ptr<char[]> bigger(new char[content->size + more]);
  std::copy(content->data.get(), content->data.get() + content->size, bigger.get());
  content->data = std::move(bigger);
}
}  // namespace

Save::Save(std::string path) : path_(std::move(path)) {}

bool Save::Commit(std::string_view content, std::string_view old) {
  return Commit(std::vector<std::string_view>{content}, old);
}

namespace {
// Writes the pieces one after the other; the small ones go out together, so
// that many changed lines cost one write call.
template <class Write>
bool WritePieces(const std::vector<std::string_view>& pieces, Write write) {
  std::string batch;
  uint64_t at = 0, batch_at = 0;
  for (std::string_view piece : pieces) {
    if (piece.size() < 65536) {
      if (batch.empty()) batch_at = at;
      batch.append(piece);
      at += piece.size();
      if (batch.size() < (1u << 20)) continue;
    }
    if (!batch.empty() && !write(batch_at, std::string_view(batch))) return false;
    batch.clear();
    if (piece.size() >= 65536) {
      if (!write(at, piece)) return false;
      at += piece.size();
    }
  }
  return batch.empty() || write(batch_at, std::string_view(batch));
}

std::string Joined(const std::vector<std::string_view>& pieces) {
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}
}  // namespace
Save::~Save() { Abandon(); }

bool Replace(const std::string& path, std::string_view content) {
  std::string old;
  Save save(path);
  if (!save.Begin()) return false;
  if (save.InPlace() && ReadAll(path, &old) != ReadResult::Read) return false;
  return save.Commit(content, old);
}

#ifdef _WIN32

namespace {

// Beyond MAX_PATH only the "\\?\" form of a full path gets through; the
// temporary file's name is longer than the file's, so that counts too.
std::wstring Wide(const std::string& path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &w[0], n);
  if (w.size() + 32 < MAX_PATH || w.rfind(L"\\\\?\\", 0) == 0) return w;
  DWORD need = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (need == 0) return w;
  std::wstring full(need, L'\0');
  DWORD got = GetFullPathNameW(w.c_str(), need, &full[0], nullptr);
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring FolderOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    size_t colon = path.find(L':');
    return colon == std::wstring::npos ? L"." : path.substr(0, colon + 1);
  }
  return path.substr(0, cut + 1);
}

std::wstring BaseOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Whether `name` is `base` followed by a temporary file's suffix.
bool IsTempName(const std::wstring& base, const std::wstring& name) {
  if (name.size() < base.size() || name.compare(0, base.size(), base) != 0) return false;
  std::string rest;
  for (wchar_t c : name.substr(base.size())) rest.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return IsTempSuffix(rest);
}

// `op`: WriteTemp or WriteFile, which file this is.
bool WriteAt(HANDLE h, uint64_t offset, std::string_view content, Op op) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return false;
  while (!content.empty()) {
    DWORD chunk = static_cast<DWORD>(Chunk(content.size()));
    DWORD written = 0;
    if (!Step(op) || !WriteFile(h, content.data(), chunk, &written, nullptr) || written == 0)
      return false;
    content.remove_prefix(written);
  }
  return true;
}

bool SizeTo(HANDLE h, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  return Step(Op::SizeFile) && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// `op`: FlushTemp or FlushFile.
bool Flush(HANDLE h, Op op) { return Step(op) && FlushFileBuffers(h); }

// Removes the temporary files of saves that were killed. A live save keeps
// its file open without delete sharing, so its file stays.
void Sweep(const std::wstring& path) {
  std::wstring folder = FolderOf(path), base = BaseOf(path);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + base + L".qv4save-*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (IsTempName(base, found.cFileName) && Step(Op::RemoveDebris))
      DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

}  // namespace

ReadResult ReadAll(const std::string& path, Content* content) {
  *content = Content();
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                      : ReadResult::Unreadable;
  }
  if (seam::refuse_reads) {
    CloseHandle(h);
    return ReadResult::Unreadable;
  }
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) != 0 && size.QuadPart < (1LL << 30);
  size_t capacity = ok ? static_cast<size_t>(size.QuadPart) : 0;
  if (ok) content->data.reset(new char[capacity + 1]);
  capacity += 1;  // one spare byte tells the end of the file from a file that grew
  while (ok) {
    if (content->size == capacity) {
      Grow(content, 65536);
      capacity += 65536;
    }
    DWORD got = 0;
    DWORD ask = static_cast<DWORD>(std::min<size_t>(capacity - content->size, 1u << 30));
    ok = ReadFile(h, content->data.get() + content->size, ask, &got, nullptr) != 0;
    if (got == 0) break;
    content->size += got;
  }
  CloseHandle(h);
  if (!ok) *content = Content();
  return ok ? ReadResult::Read : ReadResult::Unreadable;
}

bool Save::Begin() {
  if (begun_) return true;
  std::wstring w = Wide(path_);
  DWORD attrs = GetFileAttributesW(w.c_str());
  existed_ = attrs != INVALID_FILE_ATTRIBUTES;
  if (existed_ && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) return false;
  Sweep(w);

  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD err = ERROR_FILE_EXISTS;
  for (int tries = 0; tries < 16 && err == ERROR_FILE_EXISTS; ++tries) {
    std::wstring temp = FolderOf(w) + BaseOf(w);
    std::string suffix = TempSuffix();
    temp.append(suffix.begin(), suffix.end());
    if (!Step(Op::CreateTemp)) return false;
    // No sharing: a sweep by another save cannot delete it while we write.
    h = seam::refuse_new ? INVALID_HANDLE_VALUE
                         : CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    err = h == INVALID_HANDLE_VALUE ? (seam::refuse_new ? ERROR_ACCESS_DENIED : GetLastError())
                                    : ERROR_SUCCESS;
    if (h != INVALID_HANDLE_VALUE) wtemp_ = temp;
  }
  if (h == INVALID_HANDLE_VALUE) {
    if (!existed_ || err != ERROR_ACCESS_DENIED) return false;
    // A folder that takes no new file: the file itself, held against other
    // writers until the save is done.
    h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    in_place_ = true;
  }
  handle_ = h;
  begun_ = true;
  return true;
}

bool Save::Commit(const std::vector<std::string_view>& pieces, std::string_view old) {
  if (!Begin()) return false;
  HANDLE h = static_cast<HANDLE>(handle_);
  std::wstring w = Wide(path_);
  if (in_place_) {
    bool ok = true;
    const std::string joined = Joined(pieces);
    std::string_view content = joined;
    if (content != old) {
      size_t same = CommonPrefix(content, old);
      ok = (content.size() <= old.size() || SizeTo(h, content.size())) &&
           WriteAt(h, same, content.substr(same), Op::WriteFile) &&
           (content.size() >= old.size() || SizeTo(h, content.size())) && Flush(h, Op::FlushFile);
      if (!ok) {
        // Put back what was there; a failure here leaves what it leaves.
        WriteAt(h, same, old.substr(same), Op::WriteFile) && SizeTo(h, old.size()) &&
            Flush(h, Op::FlushFile);
      }
    }
    CloseHandle(h);
    handle_ = nullptr;
    begun_ = in_place_ = false;
    return ok;
  }

  bool ok = WritePieces(pieces,
                        [&](uint64_t at, std::string_view piece) {
                          return WriteAt(h, at, piece, Op::WriteTemp);
                        }) &&
            Flush(h, Op::FlushTemp);
  CloseHandle(h);
  handle_ = nullptr;
  if (ok) {
    DWORD attrs = GetFileAttributesW(w.c_str());
    ok = attrs == INVALID_FILE_ATTRIBUTES ||
         !(attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
    // The replacement keeps what the player set on the file.
    const DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (ok && attrs != INVALID_FILE_ATTRIBUTES && (attrs & kept))
      SetFileAttributesW(wtemp_.c_str(), attrs & kept);
  }
  if (ok) {
    // Write-through: the rename is on the disk when the call returns.
    const DWORD how = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    ok = Step(how & MOVEFILE_WRITE_THROUGH ? Op::RenameWriteThrough : Op::Rename);
    // A reader that holds the file without delete sharing (the game, for
    // a moment) blocks the rename; wait a little for it.
    for (int tries = 0; ok; ++tries) {
      if (MoveFileExW(wtemp_.c_str(), w.c_str(), how)) break;
      DWORD err = GetLastError();
      if (tries >= 10 || (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION)) ok = false;
      else Sleep(20);
    }
  }
  if (ok) {
    temp_.clear();
    wtemp_.clear();
  }
  Abandon();
  return ok;
}

void Save::Abandon() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  if (!wtemp_.empty() && Step(Op::RemoveTemp)) DeleteFileW(wtemp_.c_str());
  temp_.clear();
  wtemp_.clear();
  begun_ = in_place_ = false;
}

#else

namespace {

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string BaseOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// `op`: WriteTemp or WriteFile, which file this is.
bool WriteAt(int fd, uint64_t offset, std::string_view content, Op op) {
  while (!content.empty()) {
    if (!Step(op)) return false;
    ssize_t n = pwrite(fd, content.data(), Chunk(content.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// `op`: FlushTemp or FlushFile.
bool Flush(int fd, Op op) { return Step(op) && fsync(fd) == 0; }
bool SizeTo(int fd, uint64_t size) {
  return Step(Op::SizeFile) && ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// Room for `size` bytes, taken before the first byte changes, so that a
// full disk or a quota stops the save while the file is still whole.
bool Reserve(int fd, uint64_t size) {
  if (!Step(Op::ReserveFile)) return false;
#ifdef FALLOC_FL_KEEP_SIZE
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
  // Where the file system cannot reserve, putting the old text back on an
  // error is what is left.
  return errno == EOPNOTSUPP || errno == ENOSYS;
#else
  (void)fd;
  (void)size;
  return true;
#endif
}

// Makes the temporary file `temp`, locked before its name appears, so that
// a sweep by another save never takes a live file for a dead one.
int CreateLocked(const std::string& temp) {
#ifdef O_TMPFILE
  int unnamed = open(FolderOf(temp).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    flock(unnamed, LOCK_EX);
    std::string self = "/proc/self/fd/" + std::to_string(unnamed);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return unnamed;
    int err = errno;
    close(unnamed);
    errno = err;
    if (err != ENOENT) return -1;  // no /proc: make it by name instead
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
#endif
  int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) flock(fd, LOCK_EX);
  return fd;
}

// Removes the temporary files of saves that were killed. A live save holds
// a lock on its file, so its file stays.
void Sweep(const std::string& path) {
  std::string folder = FolderOf(path);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (!IsTempOf(path, entry->d_name)) continue;
    std::string temp = folder + "/" + entry->d_name;
    int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && Step(Op::RemoveDebris)) unlink(temp.c_str());
    close(fd);
  }
  closedir(dir);
}

}  // namespace

ReadResult ReadAll(const std::string& path, Content* content) {
  *content = Content();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
  if (seam::refuse_reads) {
    close(fd);
    return ReadResult::Unreadable;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  // One spare byte tells the end of the file from a file that grew.
  size_t capacity = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
  if (ok) content->data.reset(new char[capacity]);
  while (ok) {
    if (content->size == capacity) {
      Grow(content, 65536);
      capacity += 65536;
    }
    ssize_t n = read(fd, content->data.get() + content->size, capacity - content->size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content->size += static_cast<size_t>(n);
  }
  close(fd);
  if (!ok) *content = Content();
  return ok ? ReadResult::Read : ReadResult::Unreadable;
}

bool Save::Begin() {
  if (begun_) return true;
  struct stat st;
  bool exists = stat(path_.c_str(), &st) == 0;
  // A file without write access stands for the read-only attribute.
  if (exists && (!S_ISREG(st.st_mode) || access(path_.c_str(), W_OK) != 0)) return false;
  if (exists) {
    mode_ = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
  Sweep(path_);

  int fd = -1;
  int err = EEXIST;
  for (int tries = 0; tries < 16 && err == EEXIST; ++tries) {
    std::string temp = FolderOf(path_) + "/" + BaseOf(path_) + TempSuffix();
    if (!Step(Op::CreateTemp)) return false;
    fd = seam::refuse_new ? -1 : CreateLocked(temp);
    err = fd < 0 ? (seam::refuse_new ? EACCES : errno) : 0;
    if (fd >= 0) temp_ = temp;
  }
  if (fd < 0) {
    if (!exists || (err != EACCES && err != EPERM && err != EROFS)) return false;
    // A folder that takes no new file: the file itself.
    fd = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    in_place_ = true;
  }
  fd_ = fd;
  begun_ = true;
  return true;
}

bool Save::Commit(const std::vector<std::string_view>& pieces, std::string_view old) {
  if (!Begin()) return false;
  if (in_place_) {
    bool ok = true;
    const std::string joined = Joined(pieces);
    std::string_view content = joined;
    // One in-place save at a time.
    flock(fd_, LOCK_EX);
    if (content != old) {
      size_t same = CommonPrefix(content, old);
      ok = (content.size() <= old.size() || Reserve(fd_, content.size())) &&
           WriteAt(fd_, same, content.substr(same), Op::WriteFile) &&
           (content.size() >= old.size() || SizeTo(fd_, content.size())) &&
           Flush(fd_, Op::FlushFile);
      if (!ok) {
        // Put back what was there; a failure here leaves what it leaves.
        WriteAt(fd_, same, old.substr(same), Op::WriteFile) && SizeTo(fd_, old.size()) &&
            Flush(fd_, Op::FlushFile);
      }
    }
    close(fd_);
    fd_ = -1;
    begun_ = in_place_ = false;
    return ok;
  }

  struct stat st;
  bool ok =
      stat(path_.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && access(path_.c_str(), W_OK) == 0);
  ok = ok && fchmod(fd_, static_cast<mode_t>(mode_)) == 0;
  ok = ok && WritePieces(pieces, [&](uint64_t at, std::string_view piece) {
         return WriteAt(fd_, at, piece, Op::WriteTemp);
       });
  ok = ok && Flush(fd_, Op::FlushTemp);
  ok = ok && Step(Op::Rename) && rename(temp_.c_str(), path_.c_str()) == 0;
  if (ok) {
    temp_.clear();
    // The rename itself reaches the disk with the folder. The file is the
    // new one already: a folder that cannot be flushed does not undo that.
    if (Step(Op::FlushFolder)) {
      int dir = open(FolderOf(path_).c_str(), O_RDONLY | O_CLOEXEC);
      if (dir >= 0) {
        fsync(dir);
        close(dir);
      }
    }
  }
  Abandon();
  return ok;
}

void Save::Abandon() {
  if (!temp_.empty() && Step(Op::RemoveTemp)) unlink(temp_.c_str());
  temp_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  begun_ = in_place_ = false;
}

#endif

}  // namespace file_io
