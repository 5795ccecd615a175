#include "scaling.h"

namespace {

// One half of a mouse position. Inside the client area it is the plain
// unsigned scaling. Outside (only seen while the window holds the capture)
// the platform packs signed 16-bit values, so the half is read as one and
// the result is kept within 16 bits: a position left of the window stays
// left of it, and x can never spill into y.
uint16_t ScaleHalf(uint16_t half, int32_t target, int32_t size) {
  if (static_cast<uint32_t>(half) < static_cast<uint32_t>(size))
    return static_cast<uint16_t>(static_cast<uint32_t>(half) * static_cast<uint32_t>(target) /
                                 static_cast<uint32_t>(size));
  int32_t scaled = static_cast<int16_t>(half) * target / size;
  if (scaled > INT16_MAX) scaled = INT16_MAX;
  if (scaled < INT16_MIN) scaled = INT16_MIN;
  return static_cast<uint16_t>(scaled);
}

// 64 bits, so that no point the platform can report overflows and no
// divisor (a negative size included) can trap.
int32_t ScaleCoordinate(int32_t value, int32_t target, int32_t size) {
  return static_cast<int32_t>(static_cast<int64_t>(value) * target / size);
}

}  // namespace

uint32_t ScaleMousePosition(uint32_t position, int32_t clientWidth, int32_t clientHeight) {
  if (clientWidth <= 0 || clientHeight <= 0) return position;
  uint16_t x = ScaleHalf(static_cast<uint16_t>(position), kGameWidth, clientWidth);
  uint16_t y = ScaleHalf(static_cast<uint16_t>(position >> 16), kGameHeight, clientHeight);
  return static_cast<uint32_t>(y) << 16 | x;
}

void ScaleClientPoint(int32_t* x, int32_t* y, int32_t configuredWidth, int32_t configuredHeight) {
  if (configuredWidth == 0 || configuredHeight == 0) return;
  *x = ScaleCoordinate(*x, kGameWidth, configuredWidth);
  *y = ScaleCoordinate(*y, kGameHeight, configuredHeight);
}
