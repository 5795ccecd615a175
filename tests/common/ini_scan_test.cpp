/*
 * Runs ini::ParseNumber over three tables of texts: decimal, hexadecimal and junk. Each row passes
 * through the one parameterized test, which checks the verdict first and then either the parsed
 * number or that the output was left untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ini_scan.h"

namespace {

struct NumberCase {
  const char* text;
  bool ok;
  int32_t value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in NumberCase's namespace.
// The quotes make blanks and empty text visible in a failure.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, WholeValueOrNothing) {
  const NumberCase& c = GetParam();
  // No row expects 12345, so a success that writes nothing shows up as well as a rejection that
  // writes something.
  int32_t value = 12345;
  ASSERT_EQ(ini::ParseNumber(c.text, &value), c.ok);
  if (c.ok) EXPECT_EQ(value, c.value);
  else EXPECT_EQ(value, 12345) << "a rejected value must leave the output alone";
}

// Leading blanks and zeros are skipped, and the limits are exactly those of int32_t. The 23-digit
// row exceeds even 64 bits, so a wider accumulator alone would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseNumberTest,
    testing::Values(NumberCase{"0", true, 0}, NumberCase{"65", true, 65},
                    NumberCase{"   65", true, 65}, NumberCase{"+65", true, 65},
                    NumberCase{"-1", true, -1}, NumberCase{"-0", true, 0},
                    NumberCase{"321", true, 321}, NumberCase{"00000000000000000000065", true, 65},
                    NumberCase{"2147483647", true, INT32_MAX},
                    NumberCase{"-2147483648", true, INT32_MIN}, NumberCase{"2147483648", false, 0},
                    NumberCase{"-2147483649", false, 0},
                    NumberCase{"99999999999999999999999", false, 0},
                    NumberCase{"4294967361", false, 0}));  // 2^32 + 65 must not wrap to 65

// Hex gives a 32-bit pattern, not a magnitude: $80000000 is INT32_MIN, though decimal 2147483648
// is refused. A minus negates modulo 2^32, so -$80000000 is INT32_MIN again.
INSTANTIATE_TEST_SUITE_P(
    Hex, ParseNumberTest,
    testing::Values(
        NumberCase{"$42", true, 66}, NumberCase{"x42", true, 66}, NumberCase{"X42", true, 66},
        NumberCase{"0x42", true, 66}, NumberCase{"0X42", true, 66}, NumberCase{"$fF", true, 255},
        NumberCase{"  $10", true, 16}, NumberCase{"$0", true, 0},
        NumberCase{"$7FFFFFFF", true, INT32_MAX}, NumberCase{"$80000000", true, INT32_MIN},
        NumberCase{"$FFFFFFFF", true, -1}, NumberCase{"0xFFFFFFFE", true, -2},
        NumberCase{"$00000000000000FF", true, 255},  // leading zeros are not significant
        NumberCase{"$100000000", false, 0},          // nine significant digits
        NumberCase{"-$10", true, -16}, NumberCase{"+0x10", true, 16},
        NumberCase{"-$80000000", true, INT32_MIN}));

// A valid start does not save a text: "12a" is not 12, and even a trailing blank rejects. One sign
// may stand directly before the prefix or digits, and a prefix needs digits after it.
INSTANTIATE_TEST_SUITE_P(Junk, ParseNumberTest,
                         testing::Values(NumberCase{"", false, 0}, NumberCase{"   ", false, 0},
                                         NumberCase{"+", false, 0}, NumberCase{"-", false, 0},
                                         NumberCase{"$", false, 0}, NumberCase{"x", false, 0},
                                         NumberCase{"0x", false, 0}, NumberCase{"-0x", false, 0},
                                         NumberCase{"abc", false, 0}, NumberCase{"12a", false, 0},
                                         NumberCase{"1.5", false, 0}, NumberCase{"1 ", false, 0},
                                         NumberCase{"1 2", false, 0}, NumberCase{"--1", false, 0},
                                         NumberCase{"+-1", false, 0}, NumberCase{"- 1", false, 0},
                                         NumberCase{"$-1", false, 0}, NumberCase{"0x$1", false, 0},
                                         NumberCase{"$G", false, 0}, NumberCase{"0b101", false, 0},
                                         NumberCase{"1e3", false, 0}));

}  // namespace
