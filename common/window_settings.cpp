#include "window_settings.h"

#include "ini_scan.h"
#include "settings_read.h"

namespace window_settings {

Size Read(const char* path) {
  Size size;
  WithSettingsBytes(
      path,
      [](std::string_view bytes, void* context) {
        auto* s = static_cast<Size*>(context);
        s->width.set = ini::NumberInFile(bytes, kSection, kWidthKey, &s->width.value);
        s->height.set = ini::NumberInFile(bytes, kSection, kHeightKey, &s->height.value);
      },
      &size);
  return size;
}

}  // namespace window_settings
