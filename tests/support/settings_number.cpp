/*
 * Reads one number by running the ini scanner over the file's bytes inside the callback that
 * receives them.
 */
#include "settings_number.h"

#include <string_view>

#include "ini_scan.h"
#include "settings_read.h"

int32_t ReadSettingsNumber(const char* path, const char* section, const char* key,
                           int32_t fallback) {
  struct Ask {
    const char* section;
    const char* key;
    int32_t value;
  } ask = {section, key, fallback};
  WithSettingsBytes(
      path,
      [](std::string_view bytes, void* context) {
        auto* a = static_cast<Ask*>(context);
        // The fallback goes in and the result replaces it; without a callback run it stands.
        a->value = ini::NumberInFile(bytes, a->section, a->key, a->value);
      },
      &ask);
  return ask.value;
}
