// Access to one INI settings file, read and written the way the Windows
// private-profile functions read it (see ini_scan.h), so that the game can
// read back what the editor writes.
//
// Use this to read or write a settings file in a program; settings_read.h
// where nothing may allocate, settings_text.h only for text already in
// memory.
//
// The file is read once, at the first operation, and indexed (see
// settings_text.h). A write changes only the line it concerns; every other
// byte stays as it was, in the file's own encoding. Changes are gathered in
// memory and reach the disk in one atomic replace at Release(), so the file
// holds the old settings or the new ones, never a mix. The first write
// already opens the save (see file_io::Save), so that a file or folder that
// cannot be written is reported by that write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "errors.h"

class SettingsText;
namespace file_io {
class Save;
}

class SettingsFile {
 public:
  explicit SettingsFile(std::string path);
  // Releases what is still pending; a failure here goes unreported, so
  // callers that must know call Release() first.
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const { return path_; }

  // A present key yields its value, cut to 2047 characters; a missing file,
  // section or key yields `fallback`.
  std::string ReadText(std::string_view section, std::string_view key, std::string_view fallback);
  // The value as a signed 32-bit number (ini::NumberOfValue); `fallback`
  // when it is missing or not a number.
  int32_t ReadNumber(std::string_view section, std::string_view key, int32_t fallback);

  // Adds the key or replaces its value, creating file and section as needed.
  // Throws EIniFileException "Unable to write to <path>" when the file
  // cannot be written (nor read: a file we cannot read is never replaced);
  // the change is then not made.
  void WriteText(std::string_view section, std::string_view key, std::string_view value);
  void WriteNumber(std::string_view section, std::string_view key, int32_t number);
  // Afterwards the key is absent. Failure is not reported here, but by
  // Release(); in a file that cannot be read, every removal fails.
  void RemoveKey(std::string_view section, std::string_view key);

  // Puts every change made through this object into the file at once.
  // Throws EIniFileException when they cannot be written; the file then
  // holds what it held before.
  void Release();

 private:
  void Load();
  [[noreturn]] void ThrowWriteError() const;

  std::string path_;
  std::unique_ptr<SettingsText> text_;
  std::unique_ptr<file_io::Save> save_;
  bool readable_ = true;
  bool blind_removal_ = false;  // a removal from a file we could not read
  bool dropped_ = false;        // changes given up with a failed write
};
