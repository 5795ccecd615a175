// The text of one settings file in memory: scanned once into an index of
// its sections (and, on first use, of the keys of a section), changed
// through that index, and put back together in one pass. Every byte that no
// change concerns comes out as it went in. SettingsFile's in-memory half:
// use it alone only for text that is not a file (the fuzzer).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ini_scan.h"

class SettingsText {
 public:
  SettingsText() = default;
  // The file's bytes: 8-bit (with or without a UTF-8 byte-order mark) or
  // UTF-16LE with its byte-order mark.
  explicit SettingsText(std::string_view bytes);
  SettingsText(std::unique_ptr<char[]> bytes, size_t size);
  // The index points into the text it holds.
  SettingsText(const SettingsText&) = delete;
  SettingsText& operator=(const SettingsText&) = delete;

  // Names and values in and out are 8-bit texts in the system's code page.
  // The stored value, trimmed, quotes kept.
  bool Find(std::string_view section, std::string_view key, std::string* value);
  // Adds the key or replaces its value; `value` is one line.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key in its section.
  void Remove(std::string_view section, std::string_view key);

  // The file's bytes with every change, in the file's own encoding.
  std::string Bytes() const;
  // The same as pieces, without copying what stays: spans of the text as
  // read, and new lines kept in `made`. Valid until this object changes.
  std::vector<std::string_view> Pieces(std::deque<std::string>* made) const;
  // Whether these pieces are just the text as read.
  bool Unchanged(const std::vector<std::string_view>& pieces) const;
  std::string_view Original() const { return raw_; }
  bool Changed() const { return changed_; }

 private:
  enum class State : uint8_t { Keep, Replaced, Removed };
  struct KeyLine {
    ini::Line line;
    uint32_t nextSame = UINT32_MAX;  // the next line of the same name
    State state = State::Keep;
    std::string value;  // when Replaced
  };
  struct Added {
    std::string key, value;
    bool removed = false;
  };
  struct Section {
    bool inFile = true;
    std::string name;  // new sections only
    size_t body = 0, end = 0, lastKeyNext = 0;
    bool indexed = false;
    std::vector<KeyLine> lines;
    std::unordered_map<std::string, uint32_t> firstLine;
    std::vector<Added> added;
    std::unordered_map<std::string, uint32_t> addedAt;
  };

  // A section header as the scan found it.
  struct Header {
    std::string_view name;
    size_t body = 0, end = 0;
  };

  void ScanSections();
  void IndexKeys(Section& s);
  Section* SectionOf(std::string_view section, bool create);
  // The caller's 8-bit text in the form the text is kept in.
  std::string In(std::string_view s) const;

  void Take(std::unique_ptr<char[]> bytes, size_t size);

  std::unique_ptr<char[]> owned_;
  std::string_view raw_;
  std::string utf8_;       // UTF-16 files: their text as UTF-8
  std::string_view text_;  // what the lines are read from
  size_t start_ = 0;       // past a UTF-8 byte-order mark
  bool utf16_ = false;
  std::string_view eol_ = "\r\n";
  bool changed_ = false;
  std::vector<Header> headers_;  // every header, in file order
  // Sections asked for, by lower-case name: an index into sections_, or
  // kNone for one the file lacks. Only these get an index of their keys.
  static constexpr uint32_t kNone = UINT32_MAX;
  std::vector<Section> sections_;
  std::unordered_map<std::string, uint32_t> sectionAt_;
};
