// Allocation-free reading of INI text, shared by SettingsFile (which every
// program's settings and texts go through) and the patch library (which must
// not allocate while the loader runs).
//
// The rules follow the Windows private-profile functions, because the game
// reads the same files through them: section and key names match without
// regard to case (by the kit's one rule, ascii_case.h), blanks around names
// and values are ignored, the first section of a name and the first key of a
// name in it win, and lines that are neither "[section]" nor "key=value" are
// ignored. A line ends at LF, CR LF or a lone CR.
//
// Every routine comes for 8-bit text (char) and for UTF-16 text (char16_t),
// the two forms a settings file takes; names asked for are always 8-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ini {

enum class LineKind { Other, Section, Key };

// One physical line. `end` excludes the line break, `next` is past it.
template <class C>
struct BasicLine {
  size_t begin = 0;
  size_t end = 0;
  size_t next = 0;
  LineKind kind = LineKind::Other;
  std::basic_string_view<C> name;   // section or key name, trimmed
  std::basic_string_view<C> value;  // key value, trimmed, quotes kept
};
using Line = BasicLine<char>;
using Line16 = BasicLine<char16_t>;

// Where the next LF and CR lie, for a walk from line to line: each search
// then runs once over the text, however the line breaks are mixed.
struct Breaks {
  size_t lf = 0;
  size_t cr = 0;
  bool known = false;
};

// Classifies the line that starts at `pos`; pos must be < text.size().
Line LineAt(std::string_view text, size_t pos, Breaks* breaks = nullptr);
Line16 LineAt(std::u16string_view text, size_t pos, Breaks* breaks = nullptr);

// Where the line that starts at `pos` ends, and where the next one starts.
size_t LineEnd(std::string_view text, size_t pos, size_t* next, Breaks* breaks = nullptr);

// Offset where the first line starts: past a UTF-8 byte-order mark.
size_t TextStart(std::string_view text);

bool NamesEqual(std::string_view a, std::string_view b);
bool NamesEqual(std::u16string_view a, std::string_view b);

// Where a section's lines lie: header line, then body [body, end).
struct SectionSpan {
  bool found = false;
  size_t header = 0;
  size_t body = 0;
  size_t end = 0;
  size_t lastKeyNext = 0;  // past the last key line, or body when none
};
SectionSpan FindSection(std::string_view text, std::string_view section);
SectionSpan FindSection(std::u16string_view text, std::string_view section);

// The first line of `key` inside the first section named `section`.
bool FindKey(std::string_view text, std::string_view section, std::string_view key, Line* line);
bool FindKey(std::u16string_view text, std::string_view section, std::string_view key,
             Line16* line);

// The value as the private-profile functions return it: one pair of
// matching surrounding quotes is dropped.
std::string_view Unquote(std::string_view value);
std::u16string_view Unquote(std::u16string_view value);

// The editor's whole-value number rule: optional leading spaces, optional
// sign, then decimal digits within the signed 32-bit range, or at most eight
// significant hex digits (a 32-bit pattern) after "$", "x", "X", "0x" or "0X".
// False for anything else, the empty value included.
bool ParseNumber(std::string_view value, int32_t* out);
bool ParseNumber(std::u16string_view value, int32_t* out);

// A stored value (trimmed, maybe quoted) as a number: the one rule both
// readers apply, Unquote then ParseNumber.
bool NumberOfValue(std::string_view value, int32_t* out);
bool NumberOfValue(std::u16string_view value, int32_t* out);

// The form of a file's bytes: 8-bit (a UTF-8 byte-order mark is skipped and
// kept), or UTF-16LE behind its byte-order mark.
enum class Encoding { Bytes, Utf16 };
Encoding EncodingOf(std::string_view bytes);

// The number of `key` in `section` of a whole file's bytes in either form:
// false, and *value untouched, when the key is missing or not a number.
// `bytes` must be 2-byte aligned.
bool NumberInFile(std::string_view bytes, const char* section, const char* key, int32_t* value);
// The same, `fallback` when there is no number.
int32_t NumberInFile(std::string_view bytes, const char* section, const char* key,
                     int32_t fallback);

}  // namespace ini
