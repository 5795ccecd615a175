/*
 * Parses INI text in place: the results are offsets and views into the caller's buffer, so that
 * buffer must outlive them. One set of templates serves 8-bit and UTF-16 text, and the overloads
 * at the end only pick the character type. A lookup finds the section, walks its body line by line
 * to the key, then unquotes and parses the value. The walks share a Breaks cache of the next LF
 * and CR, which holds only for one text and for positions that never go back.
 */
#include "ini_scan.h"

#include <type_traits>

#include "ascii_case.h"

namespace ini {
namespace {

template <class C>
using View = std::basic_string_view<C>;

// CR and LF are not in the set, since LineEndOf has already cut the line break off before Trim
// runs.
template <class C>
bool IsBlank(C c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// substr without its bounds check, whose throw would drag the exception
// runtime into the patch library; every caller stays within bounds.
template <class C>
View<C> Sub(View<C> s, size_t pos, size_t n = View<C>::npos) {
  // The position is clamped first, so the subtraction below cannot wrap; an n of npos then shrinks
  // to the rest of the text.
  if (pos > s.size()) pos = s.size();
  if (n > s.size() - pos) n = s.size() - pos;
  return View<C>(s.data() + pos, n);
}

template <class C>
View<C> Trim(View<C> s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <class C>
size_t Find(View<C> s, C c, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] == c) return i;
  return View<C>::npos;
}

// 8-bit text gets the library's memchr; the scan over a large file is
// nearly all of the work.
size_t Find(View<char> s, char c, size_t from = 0) { return s.find(c, from); }

// Folding the case first lets one range cover both "A" and "a", which give 10; -1 marks a
// character that is no hex digit.
template <class C>
int HexDigit(C c) {
  char32_t u = ascii_case::Lower(c);
  if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
  if (u >= 'a' && u <= 'f') return static_cast<int>(u - 'a' + 10);
  return -1;
}

template <class C>
size_t LineEndOf(View<C> text, size_t pos, size_t* next, Breaks* breaks) {
  Breaks local;
  if (!breaks) breaks = &local;
  // A break is searched for again only once the walk has passed it. When none is left, text.size()
  // is stored, which no later position exceeds, so the fruitless search is not repeated.
  if (!breaks->known || breaks->lf < pos) {
    breaks->lf = Find(text, C('\n'), pos);
    if (breaks->lf == View<C>::npos) breaks->lf = text.size();
  }
  if (!breaks->known || breaks->cr < pos) {
    breaks->cr = Find(text, C('\r'), pos);
    if (breaks->cr == View<C>::npos) breaks->cr = text.size();
  }
  breaks->known = true;
  size_t lf = breaks->lf, cr = breaks->cr;
  // In "a\r\nb" cr is 1 and lf is 2, so the line ends at 1 and the next starts at 3. In "a\rb\n"
  // lf is 3, so the next starts at 2. The size test keeps a final CR from being paired with an LF
  // that is not there.
  if (cr < lf) {
    // CR LF is one break; a CR on its own is one too.
    *next = cr + 1 == lf && lf < text.size() ? lf + 1 : cr + 1;
    return cr;
  }
  *next = lf < text.size() ? lf + 1 : text.size();
  return lf;
}

// The offsets are filled in before the line is classified, so a walk can move on by `next` from
// blank lines and comments too, which stay LineKind::Other.
template <class C>
BasicLine<C> LineAtOf(View<C> text, size_t pos, Breaks* breaks) {
  BasicLine<C> line;
  line.begin = pos;
  line.end = LineEndOf(text, pos, &line.next, breaks);

  View<C> s = Trim(Sub(text, pos, line.end - pos));
  if (s.empty() || s.front() == ';') return line;
  if (s.front() == '[') {
    // Without its "]" the line opens no section: the keys after it stay in
    // the section before, where the platform finds them too. Nor is it a
    // key, so no write can turn it into a header.
    size_t close = Find(s, C(']'));
    if (close == View<C>::npos) return line;
    line.kind = LineKind::Section;
    // The name ends at the first "]" and the rest of the line is ignored: "[ a ] x" has close at 4
    // and yields "a".
    line.name = Trim(Sub(s, 1, close - 1));
    return line;
  }
  // The first "=" divides the line, so a value may contain more of them: "a = b=c" gives the name
  // "a" and the value "b=c".
  size_t eq = Find(s, C('='));
  if (eq == View<C>::npos) return line;
  line.kind = LineKind::Key;
  line.name = Trim(Sub(s, 0, eq));
  line.value = Trim(Sub(s, eq + 1));
  return line;
}

template <class C>
bool NamesEqualOf(View<C> a, std::string_view b) {
  return ascii_case::Same(a, b);
}

// The 16-bit branch starts at 0 because NumberInFile has already cut off the byte-order mark.
template <class C>
size_t StartOf(View<C> text) {
  if constexpr (sizeof(C) == 1) return TextStart(text);
  return 0;
}

// Only a header can open a section: lines that do not start with "[" after
// their blanks need no closer look.
template <class C>
bool MayBeHeader(View<C> text, size_t begin, size_t end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  return begin < end && text[begin] == '[';
}

// Works in two phases: up to the wanted header, only lines that may be headers are classified;
// after it, each line is, until the next header or the end of the text. For "[a]\nk=1\n\n[b]" the
// span has body 4, lastKeyNext 8 and end 9.
template <class C>
SectionSpan FindSectionOf(View<C> text, std::string_view section) {
  SectionSpan span;
  Breaks breaks;
  size_t pos = StartOf(text);
  while (pos < text.size()) {
    if (!span.found) {
      size_t next;
      size_t end = LineEndOf(text, pos, &next, &breaks);
      if (MayBeHeader(text, pos, end)) {
        BasicLine<C> line = LineAtOf(text, pos, &breaks);
        if (line.kind == LineKind::Section && NamesEqualOf(line.name, section)) {
          span.found = true;
          span.header = line.begin;
          span.body = span.end = span.lastKeyNext = line.next;
        }
      }
      pos = next;
      continue;
    }
    BasicLine<C> line = LineAtOf(text, pos, &breaks);
    pos = line.next;
    // Any header ends the span, even one that repeats the same name; span.end already points at
    // its start.
    if (line.kind == LineKind::Section) return span;
    span.end = line.next;
    if (line.kind == LineKind::Key) span.lastKeyNext = line.next;
  }
  return span;
}

template <class C>
bool FindKeyOf(View<C> text, std::string_view section, std::string_view key, BasicLine<C>* out) {
  SectionSpan span = FindSectionOf(text, section);
  if (!span.found) return false;
  // The walk starts over at the body, so it needs a cache of its own.
  Breaks breaks;
  for (size_t pos = span.body; pos < span.end;) {
    BasicLine<C> line = LineAtOf(text, pos, &breaks);
    pos = line.next;
    if (line.kind == LineKind::Key && NamesEqualOf(line.name, key)) {
      *out = line;
      return true;
    }
  }
  return false;
}

// A lone quote character is too short to be a pair and stays; a value of two matching quotes
// becomes empty.
template <class C>
View<C> UnquoteOf(View<C> value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return Sub(value, 1, value.size() - 2);
  return value;
}

// *out is written only on success, which lets callers keep their earlier value on failure.
template <class C>
bool ParseNumberOf(View<C> s, int32_t* out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

  View<C> rest = Sub(s, i);
  size_t prefix = 0;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) prefix = 1;
  else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) prefix = 2;

  if (prefix) {
    View<C> digits = Sub(rest, prefix);
    if (digits.empty()) return false;
    uint32_t pattern = 0;
    int significant = 0;
    for (C c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      // Leading zeros do not count towards the eight digits, so "$0000000012" is 18, while a ninth
      // significant digit is refused before it could shift bits out of the pattern.
      if (significant || d) ++significant;
      if (significant > 8) return false;
      pattern = (pattern << 4) | static_cast<uint32_t>(d);
    }
    // Negation is done on the unsigned pattern, where wrapping is defined: "-$1" becomes
    // 0xFFFFFFFF and is stored as -1, just as "$FFFFFFFF" is.
    if (negative) pattern = 0u - pattern;
    *out = static_cast<int32_t>(pattern);
    return true;
  }

  if (rest.empty()) return false;
  int64_t value = 0;
  for (C c : rest) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Stopping here keeps a long row of digits from overflowing value. The limit is one above
    // INT32_MAX so that "-2147483648" gets through; without the sign, the range check below
    // refuses it.
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

template <class C>
bool NumberIn(View<C> text, const char* section, const char* key, int32_t* value) {
  BasicLine<C> line;
  return FindKeyOf(text, section, key, &line) && NumberOfValue(line.value, value);
}

}  // namespace

size_t LineEnd(std::string_view text, size_t pos, size_t* next, Breaks* breaks) {
  return LineEndOf(text, pos, next, breaks);
}

Line LineAt(std::string_view text, size_t pos, Breaks* breaks) {
  return LineAtOf(text, pos, breaks);
}
Line16 LineAt(std::u16string_view text, size_t pos, Breaks* breaks) {
  return LineAtOf(text, pos, breaks);
}

bool NamesEqual(std::string_view a, std::string_view b) { return NamesEqualOf(a, b); }
bool NamesEqual(std::u16string_view a, std::string_view b) { return NamesEqualOf(a, b); }

size_t TextStart(std::string_view text) { return Sub(text, 0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

SectionSpan FindSection(std::string_view text, std::string_view section) {
  return FindSectionOf(text, section);
}
SectionSpan FindSection(std::u16string_view text, std::string_view section) {
  return FindSectionOf(text, section);
}

bool FindKey(std::string_view text, std::string_view section, std::string_view key, Line* line) {
  return FindKeyOf(text, section, key, line);
}
bool FindKey(std::u16string_view text, std::string_view section, std::string_view key,
             Line16* line) {
  return FindKeyOf(text, section, key, line);
}

std::string_view Unquote(std::string_view value) { return UnquoteOf(value); }
std::u16string_view Unquote(std::u16string_view value) { return UnquoteOf(value); }

bool ParseNumber(std::string_view value, int32_t* out) { return ParseNumberOf(value, out); }
bool ParseNumber(std::u16string_view value, int32_t* out) { return ParseNumberOf(value, out); }

// Quotes go first, so blanks inside them reach ParseNumber: "\" 5\"" is 5, but "\"5 \"" is no
// number.
bool NumberOfValue(std::string_view value, int32_t* out) {
  return ParseNumber(Unquote(value), out);
}
bool NumberOfValue(std::u16string_view value, int32_t* out) {
  return ParseNumber(Unquote(value), out);
}

// Fewer than two bytes, an empty file included, count as 8-bit text.
Encoding EncodingOf(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' ? Encoding::Utf16
                                                                       : Encoding::Bytes;
}

bool NumberInFile(std::string_view bytes, const char* section, const char* key, int32_t* value) {
  if (EncodingOf(bytes) == Encoding::Utf16) {
    // An odd last byte is half a character: the platform drops it too.
    std::u16string_view units(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                              (bytes.size() - 2) / 2);
    return NumberIn(units, section, key, value);
  }
  return NumberIn(bytes, section, key, value);
}

int32_t NumberInFile(std::string_view bytes, const char* section, const char* key,
                     int32_t fallback) {
  // Left unset on purpose: it is read only when the call below returns true and has filled it.
  int32_t value;
  return NumberInFile(bytes, section, key, &value) ? value : fallback;
}

}  // namespace ini
