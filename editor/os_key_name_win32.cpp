#include <windows.h>

#include "key_text.h"

std::string OsKeyName(uint8_t code) {
  UINT scan = MapVirtualKeyA(code, MAPVK_VK_TO_VSC);
  if (scan == 0) return {};
  char buffer[256] = {};
  // Scan code in bits 16 to 23, extended-key bit clear.
  if (GetKeyNameTextA(static_cast<LONG>((scan & 0xFF) << 16), buffer, sizeof buffer) <= 0)
    return {};
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}
