/*
 * Checks the labels of key codes 0 to 255, each made of a name, a separator byte of value 1 and
 * the code in parentheses. Some codes have fixed names and others take theirs from OsKeyName; the
 * code part is what keeps keys of the same name apart.
 */
#include <gtest/gtest.h>

#include <set>

#include "key_text.h"

namespace {

// Builds the expected label without calling KeyText: for A and 65 it is A, the separator, then
// (65).
std::string Label(const std::string& name, int code) {
  return name + '\x01' + "(" + std::to_string(code) + ")";
}

TEST(KeyText, FixedNamesDoNotFollowTheLayout) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {8, "BkSp"},  {9, "Tab"},  {13, "Enter"}, {27, "Esc"},  {32, "Space"}, {33, "PgUp"},
      {34, "PgDn"}, {35, "End"}, {36, "Home"},  {37, "Left"}, {38, "Up"},    {39, "Right"},
      {40, "Down"}, {45, "Ins"}, {46, "Del"},   {48, "0"},    {57, "9"},     {65, "A"},
      {90, "Z"},    {96, "0"},   {105, "9"},    {112, "F1"},  {123, "F12"},  {135, "F24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(KeyName(static_cast<uint8_t>(c.code)), c.name);
    EXPECT_EQ(KeyText(static_cast<uint8_t>(c.code)), Label(c.name, c.code));
  }
}

TEST(KeyText, OtherCodesTakeTheSystemName) {
  // Many of these sit right beside the fixed names: 47 and 58 around the digits, 64 and 91 around
  // the letters, 111 and 136 around F1 to F24.
  for (int code : {0, 1, 7, 10, 16, 17, 18, 20, 47, 58, 64, 91, 95, 106, 111, 136, 186, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(KeyName(static_cast<uint8_t>(code)), OsKeyName(static_cast<uint8_t>(code)));
    EXPECT_EQ(KeyText(static_cast<uint8_t>(code)),
              Label(OsKeyName(static_cast<uint8_t>(code)), code));
  }
}

TEST(KeyText, KeysWithoutAScanCodeHaveNoName) {
  // Code 0 names no key and code 1 (left mouse button) has no scan code.
  EXPECT_EQ(KeyText(0), "\x01(0)");
  EXPECT_EQ(KeyText(1), "\x01(1)");
}

TEST(KeyText, TheCodePartKeepsSharedNamesApart) {
  EXPECT_EQ(KeyName(48), KeyName(96));
  EXPECT_NE(KeyText(48), KeyText(96));
  // Every label is unique, and its name part ends at the first separator.
  std::set<std::string> labels;
  for (int code = 0; code < 256; ++code) {
    const std::string label = KeyText(static_cast<uint8_t>(code));
    // If the separator were missing, find would return npos, which matches no name length.
    EXPECT_EQ(label.find('\x01'), KeyName(static_cast<uint8_t>(code)).size()) << code;
    labels.insert(label);
  }
  EXPECT_EQ(labels.size(), 256u);
}

}  // namespace
