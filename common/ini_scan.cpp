#include "ini_scan.h"

namespace ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// substr without its bounds check, whose throw would drag the exception
// runtime into the patch library; every caller stays within bounds.
std::string_view Sub(std::string_view s, size_t pos, size_t n = std::string_view::npos) {
  if (pos > s.size()) pos = s.size();
  if (n > s.size() - pos) n = s.size() - pos;
  return std::string_view(s.data() + pos, n);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

size_t TextStart(std::string_view text) {
  return Sub(text, 0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

Line LineAt(std::string_view text, size_t pos) {
  Line line;
  line.begin = pos;
  size_t nl = text.find('\n', pos);
  line.next = nl == std::string_view::npos ? text.size() : nl + 1;
  line.end = nl == std::string_view::npos ? text.size() : nl;
  if (line.end > pos && text[line.end - 1] == '\r') --line.end;

  std::string_view s = Trim(Sub(text, pos, line.end - pos));
  if (s.empty() || s.front() == ';') return line;
  if (s.front() == '[') {
    // Without its "]" the line opens no section: the keys after it stay in
    // the section before, where the platform finds them too. Nor is it a
    // key, so no write can turn it into a header.
    size_t close = s.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = LineKind::Section;
    line.name = Trim(Sub(s, 1, close - 1));
    return line;
  }
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) return line;
  line.kind = LineKind::Key;
  line.name = Trim(Sub(s, 0, eq));
  line.value = Trim(Sub(s, eq + 1));
  return line;
}

SectionSpan FindSection(std::string_view text, std::string_view section) {
  SectionSpan span;
  size_t pos = TextStart(text);
  while (pos < text.size()) {
    Line line = LineAt(text, pos);
    pos = line.next;
    if (!span.found) {
      if (line.kind == LineKind::Section && NamesEqual(line.name, section)) {
        span.found = true;
        span.header = line.begin;
        span.body = span.end = span.lastKeyNext = line.next;
      }
      continue;
    }
    if (line.kind == LineKind::Section) return span;
    span.end = line.next;
    if (line.kind == LineKind::Key) span.lastKeyNext = line.next;
  }
  return span;
}

bool FindKey(std::string_view text, std::string_view section, std::string_view key, Line* out) {
  SectionSpan span = FindSection(text, section);
  if (!span.found) return false;
  for (size_t pos = span.body; pos < span.end;) {
    Line line = LineAt(text, pos);
    pos = line.next;
    if (line.kind == LineKind::Key && NamesEqual(line.name, key)) {
      *out = line;
      return true;
    }
  }
  return false;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return Sub(value, 1, value.size() - 2);
  return value;
}

bool ParseNumber(std::string_view s, int32_t* out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  std::string_view rest = Sub(s, i);
  size_t prefix = 0;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) prefix = 1;
  else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) prefix = 2;

  if (prefix) {
    std::string_view digits = Sub(rest, prefix);
    if (digits.empty()) return false;
    uint32_t pattern = 0;
    int significant = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      if (significant || d) ++significant;
      if (significant > 8) return false;
      pattern = (pattern << 4) | static_cast<uint32_t>(d);
    }
    if (negative) pattern = 0u - pattern;
    *out = static_cast<int32_t>(pattern);
    return true;
  }

  if (rest.empty()) return false;
  int64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace ini
