// The start log beside qv4.ini: one record for each start of the launcher,
// what a player sends when something goes wrong. A record is "key: value"
// lines under a head line, and ends with an empty line. The file keeps to
// kBound: the oldest records go, always whole. A kill or a power cut loses
// at most the record being written, never an earlier one: where a new file
// can be made beside the log, each append replaces it whole (a temporary
// file renamed over it); where the folder takes none, the record is added
// at the end of the file, no earlier byte changed, and the log grows past
// kBound up to kInPlaceBound, where it is cut back in steps that keep every
// record whole (see Append).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace start_log {

constexpr size_t kBound = 256 * 1024;
// How far a log written in place may grow: twice its bound.
constexpr size_t InPlaceBound(size_t bound) { return 2 * bound; }
constexpr size_t kInPlaceBound = InPlaceBound(kBound);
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

// Appends `record` to the log at `path` (UTF-8). False when the log cannot
// be read or written; the start goes on all the same. Written in place, a
// log that passes InPlaceBound(bound) with the record appended is cut back:
// its newest records, within `bound`, are copied over the oldest (the file
// being more than twice their size, the copy reaches none of their bytes),
// flushed, and only then is the file cut after them. A kill in between
// leaves every record whole at the file's end, behind a copy that the next
// start drops with the oldest; the log may then hold up to one record more
// than InPlaceBound(bound).
bool Append(const std::string& path, std::string_view record, size_t bound = kBound);

}  // namespace start_log
