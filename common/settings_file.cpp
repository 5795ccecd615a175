#include "settings_file.h"

#include <deque>
#include <utility>
#include <vector>

#include "file_io.h"
#include "ini_scan.h"
#include "settings_text.h"

namespace {

constexpr size_t kMaxValue = 2047;

// A value is one line; a line break in it would make new keys in the file.
std::string_view OneLine(std::string_view value) {
  return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

SettingsFile::~SettingsFile() {
  try {
    Release();
  } catch (const EIniFileException&) {
  }
}

void SettingsFile::Load() {
  if (text_) return;
  file_io::Content bytes;
  readable_ = file_io::ReadAll(path_, &bytes) != file_io::ReadResult::Unreadable;
  // Big-endian UTF-16 we do not read; written to, it would end up in two
  // encodings at once.
  if (bytes.View().substr(0, 2) == "\xFE\xFF") {
    readable_ = false;
    bytes = file_io::Content();
  }
  text_ = std::make_unique<SettingsText>(std::move(bytes.data), bytes.size);
}

void SettingsFile::ThrowWriteError() const {
  throw EIniFileException("Unable to write to " + file_io::ShownPath(path_));
}

std::string SettingsFile::ReadText(std::string_view section, std::string_view key,
                                   std::string_view fallback) {
  Load();
  std::string value;
  if (!text_->Find(section, key, &value)) return std::string(fallback);
  std::string_view unquoted = ini::Unquote(value);
  return std::string(unquoted.substr(0, kMaxValue));
}

int32_t SettingsFile::ReadNumber(std::string_view section, std::string_view key, int32_t fallback) {
  Load();
  std::string value;
  int32_t number;
  if (text_->Find(section, key, &value) && ini::NumberOfValue(value, &number)) return number;
  return fallback;
}

void SettingsFile::WriteText(std::string_view section, std::string_view key,
                             std::string_view value) {
  Load();
  // A file that exists but could not be read must not be replaced by what
  // little we know of it.
  if (!readable_) ThrowWriteError();
  // The first write opens the save: it finds out whether the file can be
  // written at all. The content goes in at release.
  if (!save_) {
    auto save = std::make_unique<file_io::Save>(path_);
    if (!save->Begin()) {
      // The save is all or nothing: what was gathered before goes too.
      // Release then reports them unsaved.
      if (text_->Changed()) {
        text_ = std::make_unique<SettingsText>(text_->Original());
        dropped_ = true;
      }
      ThrowWriteError();
    }
    save_ = std::move(save);
  }
  text_->Write(section, key, OneLine(value));
}

void SettingsFile::WriteNumber(std::string_view section, std::string_view key, int32_t number) {
  WriteText(section, key, std::to_string(number));
}

void SettingsFile::RemoveKey(std::string_view section, std::string_view key) {
  Load();
  // Whether the key is there we cannot know: release reports it unsaved.
  if (!readable_) {
    blind_removal_ = true;
    return;
  }
  text_->Remove(section, key);
}

void SettingsFile::Release() {
  // Both flags are cleared before the throw, so a second release starts clean.
  const bool unsaved = blind_removal_ || dropped_;
  blind_removal_ = dropped_ = false;
  if (unsaved) ThrowWriteError();
  if (!text_ || !text_->Changed()) {
    save_.reset();
    return;
  }
  std::deque<std::string> made;
  std::vector<std::string_view> pieces = text_->Pieces(&made);
  if (text_->Unchanged(pieces)) {
    save_.reset();
    return;
  }
  if (!save_) save_ = std::make_unique<file_io::Save>(path_);
  bool ok = save_->Commit(pieces, text_->Original());
  save_.reset();
  if (!ok) {
    // Given up: the destructor must not try again behind the caller's back.
    text_ = std::make_unique<SettingsText>(text_->Original());
    ThrowWriteError();
  }
  // Whatever comes next reads what is now in the file.
  text_.reset();
}
