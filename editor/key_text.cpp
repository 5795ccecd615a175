#include "key_text.h"

#include <cstdio>

namespace {

const char* FixedName(uint8_t code) {
  switch (code) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Ins";
    case 46: return "Del";
    default: return nullptr;
  }
}

}  // namespace

std::string KeyName(uint8_t code) {
  if (const char* name = FixedName(code)) return name;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
    return std::string(1, static_cast<char>(code));
  if (code >= 96 && code <= 105) return std::string(1, static_cast<char>('0' + code - 96));
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  return OsKeyName(code);
}

std::string KeyText(uint8_t code) {
  static const char kFormat[] = "%s\x01(%d)";
  static_assert(sizeof kFormat == 8, "seven bytes and the terminator");
  std::string name = KeyName(code);
  char buffer[300];
  std::snprintf(buffer, sizeof buffer, kFormat, name.c_str(), static_cast<int>(code));
  return buffer;
}
