// Files and folders for the settings tests, on POSIX or Win32: a throwaway
// folder, raw bytes in and out, and the ways a file or folder can refuse us.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const;
  // Every entry of the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

bool FileExists(const std::string& path);

// Folders at any depth, beyond MAX_PATH too (through "\\?\" on Win32).
extern const char kDirSeparator[];
bool MakeFolder(const std::string& path);
std::vector<std::string> EntriesOf(const std::string& dir);
// Removes base/part/part/... `depth` levels deep, with the qv4.ini inside.
void RemoveDeep(const std::string& base, const std::string& part, int depth);
void WriteBytes(const std::string& path, const std::string& bytes);
// A file as Notepad saves it in "Unicode": UTF-16LE behind its mark.
std::string U16(std::u16string_view text);
std::string ReadBytes(const std::string& path);

// Each returns false with `why` set when this platform or these privileges
// cannot make the condition; the test then skips.
bool MakeFileReadOnly(const std::string& path, std::string* why);
bool MakeFolderReadOnly(const std::string& dir, std::string* why);
// Gives back write access to the file or folder (also before clean-up).
void MakeWritable(const std::string& path);

// Keeps a file unreadable for as long as it lives: mode bits on POSIX, an
// open handle that shares nothing on Win32.
class UnreadableFile {
 public:
  explicit UnreadableFile(std::string path);
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  bool Active(std::string* why) const;

 private:
  std::string path_;
  [[maybe_unused]] void* handle_ = nullptr;  // used on Win32 only
};
