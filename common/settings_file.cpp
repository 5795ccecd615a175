#include "settings_file.h"

#include <utility>

#include "file_io.h"
#include "ini_scan.h"

namespace {

constexpr size_t kMaxValue = 2047;

std::string_view LineBreakOf(const std::string& text) {
  size_t nl = text.find('\n');
  if (nl == std::string::npos) return "\r\n";
  return (nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

// A value is one line; a line break in it would make new keys in the file.
std::string_view OneLine(std::string_view value) {
  return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

SettingsFile::~SettingsFile() {
  if (dirty_) Flush();
}

void SettingsFile::Load() {
  if (loaded_) return;
  loaded_ = true;
  readable_ = file_io::ReadAll(path_, &text_);
  if (!readable_) text_.clear();
}

bool SettingsFile::Flush() {
  if (!readable_ || !file_io::Replace(path_, text_)) return false;
  dirty_ = false;
  proven_ = true;
  return true;
}

void SettingsFile::ThrowWriteError() const {
  throw EIniFileException("Unable to write to " + path_);
}

std::string SettingsFile::ReadText(std::string_view section, std::string_view key,
                                   std::string_view fallback) {
  Load();
  ini::Line line;
  if (!ini::FindKey(text_, section, key, &line)) return std::string(fallback);
  return std::string(ini::Unquote(line.value).substr(0, kMaxValue));
}

int32_t SettingsFile::ReadNumber(std::string_view section, std::string_view key,
                                 int32_t fallback) {
  Load();
  ini::Line line;
  int32_t value;
  if (ini::FindKey(text_, section, key, &line) && ini::ParseNumber(ini::Unquote(line.value), &value))
    return value;
  return fallback;
}

void SettingsFile::WriteText(std::string_view section, std::string_view key,
                             std::string_view value) {
  Load();
  // A file that exists but could not be read must not be replaced by what
  // little we know of it.
  if (!readable_) ThrowWriteError();
  value = OneLine(value);
  std::string before = proven_ ? std::string() : text_;
  std::string_view eol = LineBreakOf(text_);

  ini::Line line;
  if (ini::FindKey(text_, section, key, &line)) {
    std::string replacement(line.name);
    replacement.append("=").append(value);
    if (std::string_view(text_).substr(line.begin, line.end - line.begin) != replacement) {
      text_.replace(line.begin, line.end - line.begin, replacement);
      dirty_ = true;
    }
  } else {
    std::string added;
    ini::SectionSpan span = ini::FindSection(text_, section);
    size_t at = span.found ? span.lastKeyNext : text_.size();
    if (at > 0 && text_[at - 1] != '\n') added.append(eol);
    if (!span.found) {
      if (at > 0) added.append(eol);
      added.append("[").append(section).append("]").append(eol);
    }
    added.append(key).append("=").append(value).append(eol);
    text_.insert(at, added);
    dirty_ = true;
  }

  // The first write goes to disk at once, changed or not: it is the one that
  // finds out whether the file can be written at all.
  if (!proven_) {
    if (!Flush()) {
      text_ = std::move(before);
      ThrowWriteError();
    }
  }
}

void SettingsFile::WriteNumber(std::string_view section, std::string_view key, int32_t number) {
  WriteText(section, key, std::to_string(number));
}

void SettingsFile::RemoveKey(std::string_view section, std::string_view key) {
  Load();
  if (!readable_) return;
  ini::SectionSpan span = ini::FindSection(text_, section);
  if (!span.found) return;
  // Every line of the key goes: a later duplicate would otherwise surface.
  size_t pos = span.body, end = span.end;
  while (pos < end) {
    ini::Line line = ini::LineAt(text_, pos);
    if (line.kind == ini::LineKind::Key && ini::NamesEqual(line.name, key)) {
      size_t removed = line.next - line.begin;
      text_.erase(line.begin, removed);
      end -= removed;
      dirty_ = true;
    } else {
      pos = line.next;
    }
  }
}

void SettingsFile::Release() {
  if (dirty_ && !Flush()) ThrowWriteError();
}
