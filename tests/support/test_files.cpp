#include "test_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
// Root (or CAP_DAC_OVERRIDE) writes through mode bits; then nothing here
// can be simulated by them.
bool ModeBitsBind(const std::string& path, int access_mode, std::string* why) {
  if (access(path.c_str(), access_mode) == 0) {
    *why = "mode bits are not enforced for this user (root?); run the tests unprivileged";
    return false;
  }
  return true;
}
#endif

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
    std::string candidate = std::string(base) + "qv4-settings-" + std::to_string(n);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      break;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("no temp folder");
  }
#else
  // Under /tmp, so that an unprivileged test user can make it too.
  char tmpl[] = "/tmp/qv4-settings-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("no temp folder");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  MakeWritable(path_);
  for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
    MakeWritable(entry.path().string());
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
  return (fs::path(path_) / name).string();
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string U16(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef _WIN32

const char kDirSeparator[] = "\\";

namespace {
std::wstring Long(const std::string& path) {
  return L"\\\\?\\" + std::wstring(path.begin(), path.end());
}
}  // namespace

bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(Long(path).c_str(), nullptr) != 0;
}

std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Long(dir + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = found.cFileName;
    if (n != L"." && n != L"..") names.emplace_back(n.begin(), n.end());
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveDeep(const std::string& base, const std::string& part, int depth) {
  for (; depth > 0; --depth) {
    std::string dir = base;
    for (int i = 0; i < depth; ++i) dir += "\\" + part;
    DeleteFileW(Long(dir + "\\qv4.ini").c_str());
    RemoveDirectoryW(Long(dir).c_str());
  }
}

bool MakeFileReadOnly(const std::string& path, std::string* why) {
  // Wine running as root still opens such a file for writing, but keeps
  // and reports the attribute, which is what a settings file must honour.
  SetFileAttributesA(path.c_str(), GetFileAttributesA(path.c_str()) | FILE_ATTRIBUTE_READONLY);
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) {
    *why = "the read-only attribute does not hold here";
    return false;
  }
  return true;
}

namespace {

// Folders made immutable on the Unix side, to be freed again.
std::vector<std::string>& ImmutableFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// Whether a new file can be made in `dir` now.
bool TakesNewFiles(const std::string& dir) {
  const std::string probe = dir + "\\probe.tmp";
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFileA(probe.c_str());
  return true;
}

// Runs chattr on the Unix side of Wine, which starts a Unix program as it
// starts a Windows one; `flag` "+i" or "-i". False outside Wine. Wine hands
// back no process handle for a Unix program, so the end is learnt from a
// marker file beside the folder, written once chattr has ended; a folder
// made immutable can then not be left holding a probe of ours.
bool Chattr(const std::string& dir, const char* flag) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_name) return false;
  const std::wstring wide(dir.begin(), dir.end());
  char* unix_dir = unix_name(wide.c_str());
  if (!unix_dir) return false;
  const std::string unix_path = unix_dir;
  HeapFree(GetProcessHeap(), 0, unix_dir);
  const std::string marker = dir + ".chattr";
  DeleteFileA(marker.c_str());
  // The paths go to the script as arguments, never into its text.
  const std::string line = std::string(
                               "sh -c \"chattr \\\"$1\\\" \\\"$2\\\"; echo $? >\\\"$3.tmp\\\" && "
                               "mv \\\"$3.tmp\\\" \\\"$3\\\"\" sh ") +
                           flag + " \"" + unix_path + "\" \"" + unix_path + ".chattr\"";
  std::wstring wide_line(line.begin(), line.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    throw std::runtime_error("chattr " + std::string(flag) + " could not be started: error " +
                             std::to_string(GetLastError()));
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  // Generous: a loaded machine has taken over 10 s to start it.
  constexpr int kLimitSeconds = 120;
  for (int wait = 0; wait < kLimitSeconds * 20 && !FileExists(marker); ++wait) Sleep(50);
  if (!FileExists(marker))
    throw std::runtime_error("chattr " + std::string(flag) + " on " + dir + " did not end within " +
                             std::to_string(kLimitSeconds) + " s");
  const std::string code = ReadBytes(marker);
  DeleteFileA(marker.c_str());
  if (code != "0\n")
    throw std::runtime_error("chattr " + std::string(flag) + " on " + dir + " failed with exit " +
                             code);
  return true;
}

}  // namespace

bool MakeFolderReadOnly(const std::string& dir, std::string* why) {
  // The read-only attribute of a folder does not stop files being made in
  // it, and Wine running as root ignores the Unix mode bits and the ACLs.
  // An immutable folder binds root too: it takes no new entry, while the
  // files in it stay writable, as behind a folder's missing write access.
  if (!Chattr(dir, "+i")) {
    *why = "the folder could not be made immutable (chattr +i under Wine)";
    return false;
  }
  ImmutableFolders().push_back(dir);
  // chattr has ended: a probe made now is refused, or it binds nowhere
  // and is gone again before we say so.
  if (TakesNewFiles(dir))
    throw std::runtime_error("chattr +i ended, yet " + dir + " still takes new files");
  return true;
}

void MakeWritable(const std::string& path) {
  auto& folders = ImmutableFolders();
  for (auto at = folders.begin(); at != folders.end(); ++at)
    if (*at == path) {
      folders.erase(at);
      // Called from destructors: a failure is told, and scripts/test frees
      // what a run left immutable.
      try {
        Chattr(path, "-i");
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
      break;
    }
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
}

UnreadableFile::UnreadableFile(std::string path) : path_(std::move(path)) {
  HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

UnreadableFile::~UnreadableFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool UnreadableFile::Active(std::string* why) const {
  if (!handle_) {
    *why = "could not open the file without sharing";
    return false;
  }
  return true;
}

#else

const char kDirSeparator[] = "/";

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveDeep(const std::string& base, const std::string& part, int depth) {
  for (; depth > 0; --depth) {
    std::string dir = base;
    for (int i = 0; i < depth; ++i) dir += "/" + part;
    unlink((dir + "/qv4.ini").c_str());
    rmdir(dir.c_str());
  }
}

bool MakeFileReadOnly(const std::string& path, std::string* why) {
  chmod(path.c_str(), 0444);
  return ModeBitsBind(path, W_OK, why);
}

bool MakeFolderReadOnly(const std::string& dir, std::string* why) {
  chmod(dir.c_str(), 0555);
  return ModeBitsBind(dir, W_OK, why);
}

void MakeWritable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) chmod(path.c_str(), (st.st_mode & 07777) | 0700);
}

UnreadableFile::UnreadableFile(std::string path) : path_(std::move(path)) {
  chmod(path_.c_str(), 0200);
}

UnreadableFile::~UnreadableFile() { chmod(path_.c_str(), 0644); }

bool UnreadableFile::Active(std::string* why) const { return ModeBitsBind(path_, R_OK, why); }

#endif
