/*
 * Converts text between UTF-8, UTF-16, wide characters and the system's code page. Most paths meet
 * in 16-bit units: UnitsToUtf8 joins surrogate pairs and encodes them, and ForEachUnit does the
 * splitting on the way back. Malformed UTF-8 and lone surrogates are carried through instead of
 * being reported, so callers get no error to check.
 */
#include "text_encoding.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace text_encoding {
namespace {

// U+20AC takes the third form and becomes E2 82 AC. Surrogates are not refused: a lone 0xD800
// becomes ED A0 80, which NextUtf8 reads back as the same value.
void PutUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u16string Utf8ToUnits(std::string_view text) {
  std::u16string units;
  // Enough for any input: a byte gives at most one unit, and four bytes give two.
  units.reserve(text.size());
  ForEachUnit<char16_t>(text, [&](char16_t unit) { units.push_back(unit); });
  return units;
}

std::string UnitsToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its partner
      // skips this and is encoded alone.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    PutUtf8(c, &out);
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  // The bytes AC 20 give 0x20AC. Without the step through unsigned char, a signed AC would be
  // widened with ones and spoil the upper half.
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return UnitsToUtf8(units);
}

std::string Utf8ToUtf16(std::string_view text) {
  std::u16string units = Utf8ToUnits(text);
  std::string bytes(units.size() * 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return bytes;
}

std::string WideToUtf8(std::wstring_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t w : text) {
    const char32_t c = static_cast<char32_t>(w);
    if (c >= 0x10000) {
      // Reached only where wchar_t is wider than 16 bits: 0x1F600 becomes D83D DE00, which
      // UnitsToUtf8 joins again.
      units.push_back(static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return UnitsToUtf8(units);
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  ForEachUnit<wchar_t>(text, [&](wchar_t unit) { wide.push_back(unit); });
  return wide;
}

std::wstring CodePageToWide(std::string_view text) { return Utf8ToWide(CodePageToUtf8(text)); }

#ifdef _WIN32

std::string CodePageToUtf8(std::string_view text) {
  // The system call takes a length of 0 as an error, so empty text never gets there. The first
  // call below only counts the units, the second writes them; with the length given, no closing
  // zero is added.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string units(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      reinterpret_cast<wchar_t*>(&units[0]), n);
  return UnitsToUtf8(units);
}

std::string Utf8ToCodePage(std::string_view text) {
  std::u16string units = Utf8ToUnits(text);
  if (units.empty()) return {};
  const wchar_t* w = reinterpret_cast<const wchar_t*>(units.data());
  int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(units.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(units.size()), &out[0], n, nullptr, nullptr);
  return out;
}

#else

std::string CodePageToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A Latin-1 byte is its own code point, so E9 becomes C3 A9.
  for (char c : text) PutUtf8(static_cast<unsigned char>(c), &out);
  return out;
}

std::string Utf8ToCodePage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // A malformed byte comes back as itself and so is kept; U+20AC, three bytes long, becomes a
    // single "?".
    char32_t c = NextUtf8(text, &i);
    out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  }
  return out;
}

#endif

}  // namespace text_encoding
