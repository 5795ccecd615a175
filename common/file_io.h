// The few file operations a settings file needs, on Win32 or POSIX. A path
// is UTF-8, so that it can name any folder a player installs to, whatever
// the code page (Windows gets it widened; POSIX takes the bytes).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace file_io {

namespace platform {
// What a save holds open, as each platform keeps it (file_io_platform.h).
struct Open;
struct OpenDeleter {
  void operator()(Open* open) const;
};
using OpenPtr = std::unique_ptr<Open, OpenDeleter>;
}  // namespace platform

enum class ReadResult { Read, Missing, Unreadable };

// A file's bytes, read without the zero-filling a string's resize costs.
struct Content {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view View() const { return std::string_view(data.get(), size); }
};

// A missing file reads as empty.
ReadResult ReadAll(const std::string& path, Content* content);
ReadResult ReadAll(const std::string& path, std::string* content);

// One save of one file. Begin() opens a temporary file beside it (and so
// finds out whether the folder and the file can be written); Commit() fills
// it and renames it over the file in one step. Where the folder takes no new
// file but the file itself is writable, the file is held open instead and
// Commit() rewrites it in place: room for the new content is made sure of
// before its first byte changes, and the old content is put back when a
// write fails. A save that is dropped, or fails, leaves no file behind.
class Save {
 public:
  explicit Save(std::string path);
  ~Save();
  Save(const Save&) = delete;
  Save& operator=(const Save&) = delete;

  // False when neither a temporary file nor the file itself can be written,
  // or the file is read-only. Also removes what earlier, killed saves of
  // this file left behind.
  bool Begin();
  // `old` is the file's content as read before, for the in-place path.
  bool Commit(std::string_view content, std::string_view old);
  // The same, the content given in pieces.
  bool Commit(const std::vector<std::string_view>& content, std::string_view old);
  void Abandon();
  bool InPlace() const { return in_place_; }

 private:
  std::string path_;
  platform::OpenPtr open_;
  bool begun_ = false;
  bool in_place_ = false;
};

// `path` as the texts show it, which are in the code page on Windows: a
// character the code page lacks becomes "?".
std::string ShownPath(const std::string& path);

// Replaces the file's content in one save.
bool Replace(const std::string& path, std::string_view content);

// A temporary file of a save of `path`: what the clean-up looks for.
bool IsTempOf(std::string_view path, std::string_view candidate_name);

// Test seam: every step of a save that changes the disk or makes it hold
// what was written (creating, each write call, making room, cutting or
// extending, the flushes, the rename, removing) asks here first. A step can
// be made to fail, as a full disk fails it, or to crash: then it and every
// later step do nothing, as if the process had been killed at that point.
// Each step is named by what it does, so that a test can read the order in
// which a save took them.
namespace seam {
enum class Fault { None, Fail, Crash };
enum class Op {
  RemoveDebris,  // a temporary file left by a killed save is removed
  CreateTemp,    // a temporary file beside the file is made (or tried)
  WriteTemp,     // one write call into the temporary file
  FlushTemp,     // the temporary file's bytes to the disk
  // The temporary file renamed over the file. The new name reaches the disk
  // with the folder, later (POSIX rename) ...
  Rename,
  // ... or before the call returns (Win32 MOVEFILE_WRITE_THROUGH).
  RenameWriteThrough,
  FlushFolder,  // the folder, and with it the rename, to the disk
  RemoveTemp,   // the temporary file of a save that failed is removed
  // The in-place rewrite of the file itself:
  ReserveFile,  // room for the new content, the size kept
  SizeFile,     // the file cut or extended to a size
  WriteFile,    // one write call into the file
  FlushFile,    // the file's bytes to the disk
};
const char* Name(Op op);
// Arms a fault for the step that comes `step` steps from now (0: the next).
void Arm(int step, Fault fault);
// Clears the fault and the crash ("reboots"), stops recording, and starts
// counting anew.
void Reset();
int StepsTaken();
bool Crashed();
// From now on until Reset(), every step asked for is written down, in order
// (a step after a crash is not asked for).
void Record();
std::vector<Op> Recorded();
// An existing file cannot be read, as one without read access.
void RefuseReads(bool refuse);
// The folder takes no new file, as a folder without write access.
void RefuseNewFiles(bool refuse);
// Writes go to disk in calls of at most this many bytes.
void SetWriteChunk(size_t bytes);
}  // namespace seam

}  // namespace file_io
