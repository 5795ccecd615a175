#include "file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace file_io {

#ifdef _WIN32

namespace {

bool WriteHandle(HANDLE h, std::string_view content) {
  while (!content.empty()) {
    DWORD chunk = content.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!WriteFile(h, content.data(), chunk, &written, nullptr) || written == 0) return false;
    content.remove_prefix(written);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) return ".";
  if (path[cut] == ':') return path.substr(0, cut + 1);
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

bool WriteInPlace(const std::string& path, std::string_view content) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteHandle(h, content) && SetEndOfFile(h) && FlushFileBuffers(h);
  CloseHandle(h);
  return ok;
}

}  // namespace

bool ReadAll(const std::string& path, std::string* content) {
  content->clear();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) != 0 && size.QuadPart < (1LL << 30);
  if (ok) {
    content->resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (ok && done < content->size()) {
      DWORD got = 0;
      ok = ReadFile(h, &(*content)[done], static_cast<DWORD>(content->size() - done), &got, nullptr) != 0;
      if (got == 0) break;
      done += got;
    }
    content->resize(done);
  }
  CloseHandle(h);
  return ok;
}

bool Replace(const std::string& path, std::string_view content) {
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES &&
      (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;

  char temp[MAX_PATH];
  if (!GetTempFileNameA(FolderOf(path).c_str(), "qv4", 0, temp)) return WriteInPlace(path, content);

  HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = h != INVALID_HANDLE_VALUE;
  if (ok) {
    ok = WriteHandle(h, content) && FlushFileBuffers(h);
    CloseHandle(h);
  }
  if (ok && attrs != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(temp, attrs);
  ok = ok && MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temp);
  return ok;
}

#else

namespace {

bool WriteFd(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteInPlace(const std::string& path, std::string_view content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteFd(fd, content) && ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
            fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace

bool ReadAll(const std::string& path, std::string* content) {
  content->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

bool Replace(const std::string& path, std::string_view content) {
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  // A file without write access stands for the read-only attribute.
  if (exists && (!S_ISREG(st.st_mode) || access(path.c_str(), W_OK) != 0)) return false;

  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return WriteInPlace(path, content);
    return false;
  }
  mode_t mode = 0666;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteFd(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

#endif

}  // namespace file_io
