// Numbers as the launcher's messages, its log and the tests' reports write
// addresses and codes: "0x" and upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>

template <class Char = char>
std::basic_string<Char> Hex(uint64_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  Char text[2 + 16];
  size_t at = sizeof text / sizeof text[0];
  do {
    text[--at] = static_cast<Char>(kDigits[value & 15]);
    value >>= 4;
  } while (value);
  text[--at] = static_cast<Char>('x');
  text[--at] = static_cast<Char>('0');
  return std::basic_string<Char>(text + at, sizeof text / sizeof text[0] - at);
}
