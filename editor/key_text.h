// Key labels: a key's name, the separator byte 1, then its code in
// parentheses. The code part keeps labels apart where names repeat (main
// and keypad digits) or are missing.
#pragma once

#include <cstdint>
#include <string>

constexpr char kLabelSeparator = '\x01';

std::string KeyName(uint8_t code);
std::string KeyText(uint8_t code);

// The operating system's name of the key in the current keyboard layout;
// empty when the key has no scan code or no name.
std::string OsKeyName(uint8_t code);
