// A position in a window's client area as a mouse message's lParam carries
// it: x in the low word, y in the high one, each 16 bits.
#pragma once

#include <cstdint>

inline uint32_t Pack(int x, int y) {
  return static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16 | static_cast<uint16_t>(x);
}
