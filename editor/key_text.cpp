/*
 * Builds key labels, trying fixed names first, then names computed from the code, and asking the
 * system only for the rest.
 */
#include "key_text.h"

#include <cstdio>

#include "key_codes.h"

namespace {

const char* FixedName(uint8_t code) {
  switch (code) {
    case kVkBack:
      return "BkSp";
    case kVkTab:
      return "Tab";
    case kVkReturn:
      return "Enter";
    case kVkEscape:
      return "Esc";
    case kVkSpace:
      return "Space";
    case kVkPrior:
      return "PgUp";
    case kVkNext:
      return "PgDn";
    case kVkEnd:
      return "End";
    case kVkHome:
      return "Home";
    case kVkLeft:
      return "Left";
    case kVkUp:
      return "Up";
    case kVkRight:
      return "Right";
    case kVkDown:
      return "Down";
    case kVkInsert:
      return "Ins";
    case kVkDelete:
      return "Del";
    default:
      return nullptr;
  }
}

}  // namespace

std::string KeyName(uint8_t code) {
  if (const char* name = FixedName(code)) return name;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
    return std::string(1, static_cast<char>(code));
  // Keypad digits: 96 gives "0", 105 gives "9".
  if (code >= 96 && code <= 105) return std::string(1, static_cast<char>('0' + code - 96));
  // Function keys: 112 gives "F1", 135 gives "F24".
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  return OsKeyName(code);
}

std::string KeyText(uint8_t code) {
  // The hex escape ends at the parenthesis, which is no hex digit, so the separator stays one
  // byte; code 65 gives "A", byte 1, "(65)".
  static const char kFormat[] = "%s\x01(%d)";
  static_assert(sizeof kFormat == 8, "seven bytes and the terminator");
  std::string name = KeyName(code);
  // A 255-character system name, the separator and "(255)" take 261 bytes, so they fit with the
  // terminator.
  char buffer[300];
  std::snprintf(buffer, sizeof buffer, kFormat, name.c_str(), static_cast<int>(code));
  return buffer;
}
