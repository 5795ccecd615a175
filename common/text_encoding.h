// The conversions a UTF-16 settings file needs. Its text is kept in memory
// as UTF-8 (lone surrogates included, as WTF-8 does), so that it round-trips
// unchanged; the callers' texts are 8-bit, in the system's code page
// (Latin-1 off Windows).
#pragma once

#include <string>
#include <string_view>

namespace text_encoding {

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

}  // namespace text_encoding
