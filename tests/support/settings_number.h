// One number read from a settings file as the game's own reader would read
// it: the tests hold the product's reads (window_settings, SettingsFile)
// against it.
#pragma once

#include <cstdint>

// A missing file, section or key, or a value that is not a number by the
// rule of ini::NumberOfValue, yields `fallback`. `path` is UTF-8.
int32_t ReadSettingsNumber(const char* path, const char* section, const char* key,
                           int32_t fallback);
