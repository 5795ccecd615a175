// Access to one INI settings file, read and written the way the Windows
// private-profile functions read it (see ini_scan.h), so that the game can
// read back what the editor writes.
//
// The file is read once, at the first operation. A write changes only the
// line it concerns; every other byte stays as it was. Changes reach the disk
// by atomic replacement of the whole file: the first write through a
// SettingsFile goes to disk at once, so that a file that cannot be written
// is reported by that write; later changes are gathered and written by
// Release(), so that a pass over many keys costs one or two file writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors.h"

class SettingsFile {
 public:
  explicit SettingsFile(std::string path);
  // Writes what is still pending; a failure here goes unreported, so callers
  // that must know call Release() first.
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  const std::string& Path() const { return path_; }

  // A present key yields its value, cut to 2047 characters; a missing file,
  // section or key yields `fallback`.
  std::string ReadText(std::string_view section, std::string_view key, std::string_view fallback);
  // The value as a signed 32-bit number (ini::ParseNumber); `fallback` when
  // it is missing or not a number.
  int32_t ReadNumber(std::string_view section, std::string_view key, int32_t fallback);

  // Adds the key or replaces its value, creating file and section as needed.
  // Throws EIniFileException "Unable to write to <path>" when the file
  // cannot be written; changes made before stay.
  void WriteText(std::string_view section, std::string_view key, std::string_view value);
  void WriteNumber(std::string_view section, std::string_view key, int32_t number);
  // Afterwards the key is absent. Failure is not reported here, but by
  // Release().
  void RemoveKey(std::string_view section, std::string_view key);

  // Puts every change made through this object into the file. Throws
  // EIniFileException when they cannot be written.
  void Release();

 private:
  void Load();
  bool Flush();
  [[noreturn]] void ThrowWriteError() const;

  std::string path_;
  std::string text_;
  bool loaded_ = false;
  bool readable_ = true;
  bool dirty_ = false;
  bool proven_ = false;  // a write to disk has succeeded
};
