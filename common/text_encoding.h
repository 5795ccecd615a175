// Every conversion between UTF-8 and UTF-16 the kit makes: a UTF-16
// settings file's text, kept in memory as UTF-8; file paths, which are UTF-8
// in the kit and wide in Windows' calls; the launcher's texts widened. A lone
// surrogate, which a Windows file name may hold, is kept both ways (as WTF-8
// does), so that a name comes back as it went. Texts from the settings files
// are 8-bit, in the system's code page (Latin-1 off Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text_encoding {

// The next code point of UTF-8 text, from *i on, surrogates included; a byte
// that starts no valid sequence stands for itself (as Latin-1), so that
// nothing is lost.
constexpr char32_t NextUtf8(std::string_view s, size_t* i) {
  const unsigned char b = static_cast<unsigned char>(s[*i]);
  const int extra = b < 0x80 ? 0 : b < 0xC2 ? -1 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF5 ? 3 : -1;
  if (extra <= 0 || *i + static_cast<size_t>(extra) >= s.size()) {
    ++*i;
    return b;
  }
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[*i + static_cast<size_t>(k)]);
    if ((t & 0xC0) != 0x80) {
      ++*i;
      return b;
    }
    c = (c << 6) | (t & 0x3F);
  }
  constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF) {
    ++*i;
    return b;
  }
  *i += static_cast<size_t>(extra) + 1;
  return c;
}

// Hands each unit of `text` in `Unit` (char16_t, or Windows' wchar_t) to
// `put`: UTF-16, a code point above 0xFFFF as a surrogate pair; where the
// unit is wider (wchar_t natively) whole code points.
template <class Unit, class Put>
void ForEachUnit(std::string_view text, Put put) {
  for (size_t i = 0; i < text.size();) {
    char32_t c = NextUtf8(text, &i);
    if (sizeof(Unit) == 2 && c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<Unit>(0xD800 | (c >> 10)));
      put(static_cast<Unit>(0xDC00 | (c & 0x3FF)));
    } else {
      put(static_cast<Unit>(c));
    }
  }
}

// UTF-8 to wide text in `out`, which has room for `room` units, the closing
// zero included; without allocating, for the library inside the loader.
// False, `out` holding no usable text, when it does not fit.
inline bool Utf8ToWide(std::string_view text, wchar_t* out, size_t room) {
  size_t n = 0;
  ForEachUnit<wchar_t>(text, [&](wchar_t unit) {
    if (n < room) out[n] = unit;
    ++n;
  });
  if (n >= room) return false;
  out[n] = L'\0';
  return true;
}

// UTF-16LE bytes (no byte-order mark) to UTF-8; an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes);
// The inverse: UTF-8 to UTF-16LE bytes.
std::string Utf8ToUtf16(std::string_view text);

// Between the code page and UTF-8. A character the code page lacks becomes
// "?", as the platform's conversion makes it.
std::string CodePageToUtf8(std::string_view text);
std::string Utf8ToCodePage(std::string_view text);

// Between wide text and UTF-8, lone surrogates kept both ways. Wide text is
// Windows' (UTF-16 units in wchar_t); where wchar_t is wider (natively) a
// code point above 0xFFFF stands whole in one.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
// Text in the code page, widened.
std::wstring CodePageToWide(std::string_view text);

}  // namespace text_encoding
