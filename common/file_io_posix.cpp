// file_io on POSIX: a temporary file locked before its name appears, so
// that a sweep never takes a live save's file; the folder flushed after the
// rename.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io_platform.h"
#include "paths.h"

namespace file_io {

using seam::Op;

namespace platform {

struct Open {
  std::string path;
  std::string temp;  // the temporary file while it is there
  int fd = -1;
  unsigned mode = 0666;  // the permissions the replacement gets: the file's
};

void Destroy(Open* open) { delete open; }

}  // namespace platform

namespace {

// A file without write access stands for the read-only attribute.
bool Replaceable(const std::string& path, const struct stat& st) {
  return S_ISREG(st.st_mode) && access(path.c_str(), W_OK) == 0;
}

// Makes the temporary file `temp`, locked before its name appears, so that
// a sweep by another save never takes a live file for a dead one.
int CreateLocked(const std::string& temp) {
#ifdef O_TMPFILE
  int unnamed = open(paths::FolderOf(temp).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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

}  // namespace

std::string ShownPath(const std::string& path) { return path; }

namespace platform {

OpenPtr Prepare(const std::string& path) {
  OpenPtr open(new Open);
  open->path = path;
  return open;
}

ReadResult OpenForReading(Open& open, uint64_t* size) {
  open.fd = ::open(open.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (open.fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat st;
  if (fstat(open.fd, &st) != 0) return ReadResult::Unreadable;
  *size = static_cast<uint64_t>(st.st_size);
  return ReadResult::Read;
}

int64_t ReadSome(Open& open, char* to, size_t room) {
  for (;;) {
    const ssize_t n = read(open.fd, to, room);
    if (n >= 0 || errno != EINTR) return n;
  }
}

Target Inspect(Open& open) {
  struct stat st;
  if (stat(open.path.c_str(), &st) != 0) {
    mode_t mask = umask(0);
    umask(mask);
    open.mode = 0666 & ~mask;
    return Target::Missing;
  }
  open.mode = st.st_mode & 07777;
  return Replaceable(open.path, st) ? Target::Writable : Target::Refused;
}

// A live save holds a lock on its file, so its file stays.
void Sweep(Open& open) {
  std::string folder = paths::FolderOf(open.path);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (!IsTempOf(open.path, entry->d_name)) continue;
    const std::string temp = paths::Joined(folder, entry->d_name);
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && Step(Op::RemoveDebris)) unlink(temp.c_str());
    close(fd);
  }
  closedir(dir);
}

Created CreateTemp(Open& open, const std::string& suffix) {
  const std::string temp = open.path + suffix;
  const int fd = CreateLocked(temp);
  if (fd >= 0) {
    open.fd = fd;
    open.temp = temp;
    return Created::Made;
  }
  if (errno == EEXIST) return Created::Exists;
  if (errno == EACCES || errno == EPERM || errno == EROFS) return Created::Refused;
  return Created::Failed;
}

bool OpenInPlace(Open& open) {
  open.fd = ::open(open.path.c_str(), O_RDWR | O_CLOEXEC);
  return open.fd >= 0;
}

bool WriteAt(Open& open, uint64_t offset, std::string_view content, Op op) {
  while (!content.empty()) {
    if (!Step(op)) return false;
    ssize_t n = pwrite(open.fd, content.data(), Chunk(content.size()), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool Flush(Open& open, Op op) { return Step(op) && fsync(open.fd) == 0; }

bool SizeTo(Open& open, uint64_t size) {
  return Step(Op::SizeFile) && ftruncate(open.fd, static_cast<off_t>(size)) == 0;
}

// Reserved, the size kept, so that a full disk or a quota stops the save
// while the file is still whole.
bool MakeRoom(Open& open, uint64_t size) {
  if (!Step(Op::ReserveFile)) return false;
#ifdef FALLOC_FL_KEEP_SIZE
  if (fallocate(open.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
  // Where the file system cannot reserve, putting the old text back on an
  // error is what is left.
  return errno == EOPNOTSUPP || errno == ENOSYS;
#else
  (void)size;
  return true;
#endif
}

void HoldForRewrite(Open& open) { flock(open.fd, LOCK_EX); }

bool ReadyTemp(Open& open) {
  struct stat st;
  const bool replaceable = stat(open.path.c_str(), &st) != 0 || Replaceable(open.path, st);
  return replaceable && fchmod(open.fd, static_cast<mode_t>(open.mode)) == 0;
}

bool RenameOver(Open& open) {
  if (!Step(Op::Rename) || rename(open.temp.c_str(), open.path.c_str()) != 0) return false;
  open.temp.clear();
  // The rename itself reaches the disk with the folder. The file is the new
  // one already: a folder that cannot be flushed does not undo that.
  if (Step(Op::FlushFolder)) {
    int dir = ::open(paths::FolderOf(open.path).c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return true;
}

void Close(Open& open) {
  if (!open.temp.empty() && Step(Op::RemoveTemp)) unlink(open.temp.c_str());
  open.temp.clear();
  if (open.fd >= 0) close(open.fd);
  open.fd = -1;
}

uint64_t ProcessId() { return static_cast<uint64_t>(getpid()); }

void SetDiskFullError() { errno = ENOSPC; }

}  // namespace platform

}  // namespace file_io
