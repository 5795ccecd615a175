// Stand-in for the platform's key names on the native build: a few keys of
// a US layout. Every other code counts as a key without a name.
#include "key_text.h"

std::string OsKeyName(uint8_t code) {
  switch (code) {
    case 16:
      return "Shift";
    case 17:
      return "Ctrl";
    case 18:
      return "Alt";
    case 20:
      return "Caps Lock";
    case 106:
      return "Num *";
    case 107:
      return "Num +";
    case 109:
      return "Num -";
    case 110:
      return "Num Del";
    case 111:
      return "Num /";
    case 144:
      return "Num Lock";
    case 145:
      return "Scroll Lock";
    case 186:
      return ";";
    case 187:
      return "=";
    case 188:
      return ",";
    case 189:
      return "-";
    case 190:
      return ".";
    case 191:
      return "/";
    case 192:
      return "`";
    case 219:
      return "[";
    case 220:
      return "\\";
    case 221:
      return "]";
    case 222:
      return "'";
    default:
      return {};
  }
}
