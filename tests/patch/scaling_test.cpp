#include "scaling.h"

#include <gtest/gtest.h>

#include "mouse_lparam.h"

namespace {

struct MouseCase {
  int width, height;  // client area
  int x, y;           // position in the message
  int expect_x, expect_y;
};

TEST(ScaleMousePosition, ScalesIntoTheGameSpace) {
  const MouseCase cases[] = {
      {1024, 768, 1023, 767, 639, 479},                           // last client position
      {1024, 768, 512, 384, 320, 240},  {1024, 768, 1, 1, 0, 0},  // remainders dropped
      {1024, 768, 2, 2, 1, 1},          {1024, 768, 0, 0, 0, 0},
      {800, 600, 799, 599, 639, 479},   {320, 240, 319, 239, 638, 478},  // scaled up
      {640, 480, 123, 456, 123, 456},   {1, 1, 0, 0, 0, 0},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    EXPECT_EQ(ScaleMousePosition(Pack(c.x, c.y), c.width, c.height), Pack(c.expect_x, c.expect_y));
  }
}

// Seen only while the window holds the capture: the platform packs signed
// halves. Each half stays in its own 16 bits.
TEST(ScaleMousePosition, OutsideTheClientAreaKeepsSignAndHalves) {
  const MouseCase cases[] = {
      {1024, 768, -1, -1, 0, 0},  // truncated toward zero
      {1024, 768, -2, -2, -1, -1},
      {1024, 768, -1024, -768, -640, -480},
      {1024, 768, 2048, 1536, 1280, 960},
      {1024, 768, -32768, 32767, -20480, 20479},
      {320, 240, 640, 480, 1280, 960},      // beyond 639 but within 16 bits
      {100, 100, 20000, 300, 32767, 1440},  // saturates instead of running into y
      {100, 100, -20000, -300, -32768, -1440},
      {1024, 768, 5, -3, 3, -1},  // one half inside, one outside
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    EXPECT_EQ(ScaleMousePosition(Pack(c.x, c.y), c.width, c.height), Pack(c.expect_x, c.expect_y));
  }
}

// The plain rule: each half unsigned, times 640 or 480, divided by the
// client size, y shifted over x.
uint32_t PlainRule(uint32_t position, uint32_t width, uint32_t height) {
  uint32_t x = (position & 0xFFFF) * 640 / width;
  uint32_t y = (position >> 16) * 480 / height;
  return (y << 16) | x;
}

TEST(ScaleMousePosition, InsideTheClientAreaFollowsThePlainRule) {
  const int sizes[][2] = {{1, 1},       {3, 7},         {320, 240},    {639, 479},
                          {640, 480},   {641, 481},     {800, 600},    {1024, 768},
                          {1920, 1080}, {32768, 32768}, {40000, 65535}};
  for (const auto& size : sizes) {
    const int width = size[0], height = size[1];
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    // Every x along a few rows and every y along a few columns; large
    // areas are sampled with a stride that still reaches the far edge.
    const int x_step = width > 4096 ? 97 : 1, y_step = height > 4096 ? 89 : 1;
    for (int y : {0, height / 2, height - 1})
      for (int x = 0; x < width; x += x_step) {
        uint32_t p = Pack(x, y);
        ASSERT_EQ(ScaleMousePosition(p, width, height), PlainRule(p, width, height))
            << x << "," << y;
      }
    for (int x : {0, width / 2, width - 1})
      for (int y = 0; y < height; y += y_step) {
        uint32_t p = Pack(x, y);
        ASSERT_EQ(ScaleMousePosition(p, width, height), PlainRule(p, width, height))
            << x << "," << y;
      }
    uint32_t last = Pack(width - 1, height - 1);
    EXPECT_EQ(ScaleMousePosition(last, width, height), PlainRule(last, width, height));
  }
}

TEST(ScaleMousePosition, EmptyClientAreaLeavesThePositionAlone) {
  for (auto size : {std::pair{0, 768}, std::pair{1024, 0}, std::pair{0, 0}, std::pair{-5, 10}})
    EXPECT_EQ(ScaleMousePosition(Pack(700, 500), size.first, size.second), Pack(700, 500));
}

TEST(IsClientMouseMessage, MouseMoveThroughMiddleDoubleClickOnly) {
  EXPECT_FALSE(IsClientMouseMessage(0x1FF));
  for (uint32_t m = 0x200; m <= 0x209; ++m) EXPECT_TRUE(IsClientMouseMessage(m)) << m;
  EXPECT_FALSE(IsClientMouseMessage(0x20A));  // the wheel
  EXPECT_FALSE(IsClientMouseMessage(0xFFFFFFFFu));
}

struct PointCase {
  int32_t width, height;  // configured size
  int32_t x, y;
  int32_t expect_x, expect_y;
};

TEST(ScaleClientPoint, ScalesByTheConfiguredSize) {
  const PointCase cases[] = {
      {1024, 768, 1023, 767, 639, 479},
      {1024, 768, 1600, 1200, 1000, 750},
      {1024, 768, -1, -1, 0, 0},  // truncated toward zero
      {1024, 768, -2, -2, -1, -1},
      {1024, 768, 799, 599, 499, 374},  // an 800 x 600 window under 1024 x 768
      {800, 600, 799, 599, 639, 479},
      {320, 240, 319, 239, 638, 478},
      {-1024, 768, 512, 384, -320, 240},  // used as it comes
      // The largest magnitudes whose products fit 32 bits.
      {1, 1, 3355443, 4473924, 2147483520, 2147483520},
      {1, 1, -3355443, -4473924, -2147483520, -2147483520},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    int32_t x = c.x, y = c.y;
    ScaleClientPoint(&x, &y, c.width, c.height);
    EXPECT_EQ(x, c.expect_x);
    EXPECT_EQ(y, c.expect_y);
  }
}

TEST(ScaleClientPoint, ZeroSizeOrExtremeValuesDoNotFault) {
  for (auto size : {std::pair{0, 768}, std::pair{1024, 0}}) {
    int32_t x = 700, y = -500;
    ScaleClientPoint(&x, &y, size.first, size.second);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, -500);
  }
  // Past the 32-bit products and with a -1 divisor: defined, no trap.
  int32_t x = INT32_MIN, y = INT32_MAX;
  ScaleClientPoint(&x, &y, -1, 1);
  x = INT32_MAX, y = INT32_MIN;
  ScaleClientPoint(&x, &y, 1024, 768);
  EXPECT_EQ(x, static_cast<int32_t>(int64_t{INT32_MAX} * 640 / 1024));
  EXPECT_EQ(y, static_cast<int32_t>(int64_t{INT32_MIN} * 480 / 768));
}

}  // namespace
