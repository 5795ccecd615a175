// The start log beside qv4.ini: one record for each start of the launcher,
// what a player sends when something goes wrong. A record is "key: value"
// lines under a head line, and ends with an empty line. The file stays
// within kBound: the oldest records go, always whole. Each append is one
// save of the whole file (file_io::Save), so a kill or a power cut loses at
// most the record being written, never an earlier one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace start_log {

constexpr size_t kBound = 256 * 1024;
// A record's head line begins with it, at the start of a line.
constexpr char kHeadMark[] = "== ";
// A value is cut to this many bytes, so that a record stays far within the
// bound whatever a command line holds.
constexpr size_t kLongestValue = 4096;

// One record, line by line (UTF-8).
class Record {
 public:
  explicit Record(std::string_view head);
  // A value's line breaks become blanks: a value never starts a line, so
  // it never forges a head or ends the record.
  void Add(std::string_view key, std::string_view value);
  void Add(std::string_view key, const std::wstring& value);
  // The record's text, its empty line last.
  std::string Text() const;

 private:
  std::string text_;
};

// The log's new content: `old` with `record` appended, the oldest records
// dropped, each whole, until all fits within `bound`. Text before the first
// head (nothing the launcher wrote) goes first, as a record would. A record
// larger than the bound on its own is kept alone.
std::string Appended(std::string_view old, std::string_view record, size_t bound = kBound);

// Appends `record` to the log at `path` (UTF-8) in one save. False when the
// log cannot be read or written; the start goes on all the same.
bool Append(const std::string& path, std::string_view record, size_t bound = kBound);

}  // namespace start_log
