/*
 * Keeps a settings text as it was read and records edits beside it, so that untouched bytes can be
 * given out again. Take settles the encoding and line ending and finds the section headers; Find,
 * Write and Remove then reach a section through SectionOf, which indexes its keys at the first
 * request. Edits only set states on key lines or fill a list of added keys, and Pieces merges both
 * with the text. The index holds views into the owned buffer or its UTF-8 copy, so neither may
 * change after Take.
 */
#include "settings_text.h"

#include <algorithm>
#include <utility>

#include "ascii_case.h"
#include "text_encoding.h"

namespace {

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ascii_case::Lower(c));
  return out;
}

}  // namespace

SettingsText::SettingsText(std::string_view bytes) {
  std::unique_ptr<char[]> copy(new char[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  Take(std::move(copy), bytes.size());
}

SettingsText::SettingsText(std::unique_ptr<char[]> bytes, size_t size) {
  Take(std::move(bytes), size);
}

// The order matters: utf8_ must be final before text_ views it, and text_ and start_ must be set
// before the line ending and the headers are looked for.
void SettingsText::Take(std::unique_ptr<char[]> bytes, size_t size) {
  owned_ = std::move(bytes);
  raw_ = std::string_view(owned_.get(), size);
  std::string_view raw = raw_;
  if (ini::EncodingOf(raw) == ini::Encoding::Utf16) {
    utf16_ = true;
    // The two bytes of this byte-order mark are dropped here and put back by Pieces; a UTF-8 mark
    // stays in text_, and start_ skips it.
    utf8_ = text_encoding::Utf16ToUtf8(raw.substr(2));
    text_ = utf8_;
  } else {
    text_ = raw;
    start_ = ini::TextStart(raw);
  }
  // New lines end the way the file's first line does.
  for (size_t i = start_; i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      eol_ = "\n";
      break;
    }
    if (text_[i] == '\r') {
      eol_ = i + 1 < text_.size() && text_[i + 1] == '\n' ? "\r\n" : "\r";
      break;
    }
  }
  ScanSections();
}

// One pass over the whole text: where each section lies. Only a line that
// starts with "[" after its blanks can be a header, so the pass jumps from
// one "[" to the next. Names are matched later, and only those asked for.
void SettingsText::ScanSections() {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  ini::Breaks breaks;
  for (size_t at = text_.find('[', start_); at != std::string_view::npos;
       at = text_.find('[', at + 1)) {
    size_t begin = at;
    while (begin > start_ && blank(text_[begin - 1])) --begin;
    // Anything but a line break before the blanks puts the bracket inside a line, as in "key=[x]".
    if (begin > start_ && text_[begin - 1] != '\n' && text_[begin - 1] != '\r') continue;
    ini::Line line = ini::LineAt(text_, begin, &breaks);
    if (line.kind != ini::LineKind::Section) continue;
    // A section ends where the next header's line begins, the last one at the end of the text. In
    // "[A]\nx=1\n[B]\n", A has body 4 and end 8, and B has 12 for both. Keys above the first
    // header belong to no section.
    if (!headers_.empty()) headers_.back().end = begin;
    headers_.push_back(Header{line.name, line.next, text_.size()});
    at = line.next - 1;
  }
}

void SettingsText::IndexKeys(Section& s) {
  if (s.indexed) return;
  s.indexed = true;
  std::unordered_map<std::string, uint32_t> lastLine;
  ini::Breaks breaks;
  for (size_t pos = s.body; pos < s.end;) {
    ini::Line line = ini::LineAt(text_, pos, &breaks);
    pos = line.next;
    if (line.kind != ini::LineKind::Key) continue;
    s.lastKeyNext = line.next;
    uint32_t index = static_cast<uint32_t>(s.lines.size());
    std::string name = Lowered(line.name);
    auto [it, fresh] = lastLine.emplace(name, index);
    if (fresh) s.firstLine.emplace(std::move(name), index);
    else s.lines[std::exchange(it->second, index)].nextSame = index;
    KeyLine k;
    k.line = line;
    s.lines.push_back(std::move(k));
  }
}

// The pointer returned leads into sections_, whose elements may move when a section is added, so
// it must not be kept across another call.
SettingsText::Section* SettingsText::SectionOf(std::string_view section, bool create) {
  std::string name = In(section);
  std::string id = Lowered(name);
  auto it = sectionAt_.find(id);
  if (it == sectionAt_.end()) {
    // The first section of the name wins.
    uint32_t at = kNone;
    for (const Header& h : headers_) {
      if (!ini::NamesEqual(h.name, name)) continue;
      Section s;
      s.body = s.end = s.lastKeyNext = h.body;
      s.end = h.end;
      at = static_cast<uint32_t>(sections_.size());
      sections_.push_back(std::move(s));
      IndexKeys(sections_.back());
      break;
    }
    // A name that no header has is stored too, as kNone, so the headers are not searched for it
    // again.
    it = sectionAt_.emplace(std::move(id), at).first;
  }
  if (it->second != kNone) return &sections_[it->second];
  if (!create) return nullptr;
  it->second = static_cast<uint32_t>(sections_.size());
  Section s;
  s.inFile = false;
  s.indexed = true;
  s.name = std::move(name);
  sections_.push_back(std::move(s));
  return &sections_.back();
}

// An 8-bit file, even one with a UTF-8 mark, takes the caller's bytes as they are.
std::string SettingsText::In(std::string_view s) const {
  return utf16_ ? text_encoding::CodePageToUtf8(s) : std::string(s);
}

bool SettingsText::Find(std::string_view section, std::string_view key, std::string* value) {
  Section* s = SectionOf(section, false);
  if (!s) return false;
  std::string id = Lowered(In(key));
  std::string_view found;
  auto line = s->firstLine.find(id);
  // Remove marks the whole chain, so a removed first line means that no line of the name is left
  // and only an added key can match.
  if (line != s->firstLine.end() && s->lines[line->second].state != State::Removed) {
    const KeyLine& k = s->lines[line->second];
    found = k.state == State::Replaced ? std::string_view(k.value) : k.line.value;
  } else {
    auto added = s->addedAt.find(id);
    if (added == s->addedAt.end() || s->added[added->second].removed) return false;
    found = s->added[added->second].value;
  }
  // What a reader sees of a written value: the trimmed text.
  size_t a = found.find_first_not_of(" \t\v\f");
  found = a == std::string_view::npos ? std::string_view() : found.substr(a);
  // For a value of blanks alone the search gives npos, and npos + 1 is length 0.
  found = found.substr(0, found.find_last_not_of(" \t\v\f") + 1);
  *value = utf16_ ? text_encoding::Utf8ToCodePage(found) : std::string(found);
  return true;
}

void SettingsText::Write(std::string_view section, std::string_view key, std::string_view value) {
  Section* s = SectionOf(section, true);
  std::string name = In(key);
  std::string stored = In(value);
  std::string id = Lowered(name);
  auto line = s->firstLine.find(id);
  if (line != s->firstLine.end() && s->lines[line->second].state != State::Removed) {
    KeyLine& k = s->lines[line->second];
    std::string_view was = text_.substr(k.line.begin, k.line.end - k.line.begin);
    // The line as it would be written: unchanged when it reads so already.
    bool same = was.size() == k.line.name.size() + 1 + stored.size() &&
                was.substr(0, k.line.name.size()) == k.line.name &&
                was[k.line.name.size()] == '=' && was.substr(k.line.name.size() + 1) == stored;
    // Writing "1" leaves the line "Key=1" alone but turns "Key = 1" into "Key=1". Going back to
    // the original line cancels an earlier replacement and still sets changed_, which records that
    // a call had an effect, not that the text differs from the file.
    if (same) {
      if (k.state != State::Keep) changed_ = true;
      k.state = State::Keep;
      k.value.clear();
    } else if (k.state != State::Replaced || k.value != stored) {
      k.state = State::Replaced;
      k.value = std::move(stored);
      changed_ = true;
    }
    return;
  }
  auto added = s->addedAt.find(id);
  if (added != s->addedAt.end() && !s->added[added->second].removed) {
    Added& a = s->added[added->second];
    if (a.value != stored) changed_ = true;
    a.value = std::move(stored);
    return;
  }
  // A key added again after its removal goes last, as a fresh line would.
  s->addedAt[id] = static_cast<uint32_t>(s->added.size());
  // The removed entry stays in the list, where Pieces skips it; addedAt now leads to the new one.
  s->added.push_back(Added{std::move(name), std::move(stored)});
  changed_ = true;
}

void SettingsText::Remove(std::string_view section, std::string_view key) {
  Section* s = SectionOf(section, false);
  if (!s) return;
  std::string id = Lowered(In(key));
  auto line = s->firstLine.find(id);
  if (line != s->firstLine.end()) {
    for (uint32_t i = line->second; i != UINT32_MAX; i = s->lines[i].nextSame) {
      if (s->lines[i].state != State::Removed) changed_ = true;
      s->lines[i].state = State::Removed;
      s->lines[i].value.clear();
    }
  }
  // Checked in addition to the lines: a key removed from the file and then written again is in
  // both places.
  auto added = s->addedAt.find(id);
  if (added != s->addedAt.end() && !s->added[added->second].removed) {
    s->added[added->second].removed = true;
    changed_ = true;
  }
}

std::vector<std::string_view> SettingsText::Pieces(std::deque<std::string>* made) const {
  struct Edit {
    size_t pos;
    const KeyLine* line;    // replaced or removed, or
    const Section* insert;  // the keys added to a section
  };
  std::vector<Edit> edits;
  for (const Section& s : sections_) {
    if (!s.inFile) continue;
    for (const KeyLine& k : s.lines)
      if (k.state != State::Keep) edits.push_back(Edit{k.line.begin, &k, nullptr});
    for (const Added& a : s.added)
      if (!a.removed) {
        // One insertion stands for all added keys of the section. It lies right after the last key
        // line, or after the header when there is none.
        edits.push_back(Edit{s.lastKeyNext, nullptr, &s});
        break;
      }
  }
  // sections_ is in the order of the requests, not of the file. No two positions are equal, since
  // keys are added behind their section's last key line and before the next header.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.pos < b.pos; });

  // Spans of the text as it was, and the lines made new, in file order.
  std::vector<std::string_view> pieces;
  size_t size = 0;
  char last = 0;
  auto span = [&](std::string_view piece) {
    if (piece.empty()) return;
    pieces.push_back(piece);
    size += piece.size();
    last = piece.back();
  };
  // Adding y=2 to "[A]\nx=1", which has no final break, must give "[A]\nx=1\ny=2\n" and not join
  // the two lines.
  auto endsLine = [&](const std::string& line) {
    if (!line.empty()) return line.back() == '\n' || line.back() == '\r';
    return size <= start_ || last == '\n' || last == '\r';
  };
  auto addKeys = [&](const Section& s, std::string lines) {
    for (const Added& a : s.added) {
      if (a.removed) continue;
      if (!endsLine(lines)) lines.append(eol_);
      lines.append(a.key).append("=").append(a.value).append(eol_);
    }
    // A deque leaves its strings where they are when it grows at the end, so the views in `pieces`
    // stay valid.
    made->push_back(std::move(lines));
    span(made->back());
  };

  span(text_.substr(0, start_));
  size_t at = start_;
  for (const Edit& e : edits) {
    span(text_.substr(at, e.pos - at));
    at = e.pos;
    if (e.insert) {
      addKeys(*e.insert, std::string());
    } else if (e.line->state == State::Removed) {
      // A removed line takes its line break with it; a replaced one keeps it, as copying resumes
      // at the line's end.
      at = e.line->line.next;
    } else {
      made->push_back(std::string(e.line->line.name) + "=" + e.line->value);
      span(made->back());
      at = e.line->line.end;
    }
  }
  span(text_.substr(at));

  for (const Section& s : sections_) {
    if (s.inFile ||
        std::none_of(s.added.begin(), s.added.end(), [](const Added& a) { return !a.removed; }))
      continue;
    std::string lines;
    // An empty line sets a new section apart, except at the very start of the text.
    if (size > start_) {
      if (!endsLine(lines)) lines.append(eol_);
      lines.append(eol_);
    }
    lines.append("[").append(s.name).append("]").append(eol_);
    addKeys(s, std::move(lines));
  }

  // The pieces are UTF-8 here, so a UTF-16 file is joined and encoded again as a whole, giving a
  // single piece.
  if (!utf16_) return pieces;
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text.append(piece);
  std::string bytes = "\xFF\xFE" + text_encoding::Utf8ToUtf16(text);
  // Half a character at the end stays as it was.
  if (raw_.size() % 2 == 1) bytes.push_back(raw_.back());
  made->push_back(std::move(bytes));
  return {made->back()};
}

bool SettingsText::Unchanged(const std::vector<std::string_view>& pieces) const {
  return pieces.empty() ? raw_.empty() : pieces.size() == 1 && pieces[0] == raw_;
}

std::string SettingsText::Bytes() const {
  std::deque<std::string> made;
  std::string out;
  for (std::string_view piece : Pieces(&made)) out.append(piece);
  return out;
}
