#include "start_log.h"

#include <cstdint>

#include "file_io.h"
#include "text_encoding.h"

namespace start_log {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// `text` cut to at most `size` bytes, never inside a UTF-8 character.
std::string_view CutTo(std::string_view text, size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

bool IsHeadAt(std::string_view text, size_t at) {
  return (at == 0 || text[at - 1] == '\n') && text.substr(at, sizeof kHeadMark - 1) == kHeadMark;
}

// Where the record after the one at `at` begins; text.size() when none.
size_t NextHead(std::string_view text, size_t at) {
  for (size_t line = text.find('\n', at); line != std::string_view::npos;
       line = text.find('\n', line + 1)) {
    if (IsHeadAt(text, line + 1)) return line + 1;
  }
  return text.size();
}

// The rest of a line: `value`, cut, its line breaks made blanks.
void EndLine(std::string* text, std::string_view value) {
  for (char c : CutTo(value, kLongestValue)) *text += (c == '\r' || c == '\n') ? ' ' : c;
  *text += kLineEnd;
}

}  // namespace

Record::Record(std::string_view head) : text_(kHeadMark) { EndLine(&text_, head); }

void Record::Add(std::string_view key, std::string_view value) {
  text_ += key;
  text_ += ": ";
  EndLine(&text_, value);
}

void Record::Add(std::string_view key, const std::wstring& value) {
  Add(key, text_encoding::WideToUtf8(value));
}

std::string Record::Text() const { return text_ + std::string(kLineEnd); }

std::string Appended(std::string_view old, std::string_view record, size_t bound) {
  // A file that does not end its last line (cut by hand) gets one ended.
  const std::string_view joint = old.empty() || old.back() == '\n' ? std::string_view() : kLineEnd;
  size_t from = 0;
  while (from < old.size() && old.size() - from + joint.size() + record.size() > bound)
    from = NextHead(old, from);
  std::string content;
  if (from < old.size()) {
    content.reserve(old.size() - from + joint.size() + record.size());
    content.append(old.substr(from));
    content.append(joint);
  }
  content.append(record);
  return content;
}

bool Append(const std::string& path, std::string_view record, size_t bound) {
  std::string old;
  // Never overwrite a log that could not be read: it would be lost.
  if (file_io::ReadAll(path, &old) == file_io::ReadResult::Unreadable) return false;
  file_io::Save save(path);
  if (!save.Begin()) return false;
  const std::string kept = Appended(old, record, bound);
  if (!save.InPlace()) return save.Commit(kept, old);
  // In place the file is rewritten from its first changed byte: once the
  // oldest record went, that would be every kept record. So nothing but the
  // end changes here.
  const std::string grown = Appended(old, record, SIZE_MAX);
  if (!save.Commit(grown, old)) return false;
  // `kept` ends `grown`, within the bound, so that copied to the front it
  // reaches none of its own bytes there.
  if (grown.size() > InPlaceBound(bound)) {
    file_io::Save cut(path);
    if (cut.Begin()) cut.Commit(kept, grown);  // failing, it leaves `grown`
  }
  return true;
}

}  // namespace start_log
