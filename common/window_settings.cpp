/*
 * Gets the file's bytes once through WithSettingsBytes and looks up each key in them separately,
 * keeping whether a number was found beside the number.
 */
#include "window_settings.h"

#include "ini_scan.h"
#include "settings_read.h"

namespace window_settings {

Settings Read(const char* path) {
  Settings size;
  WithSettingsBytes(
      path,
      [](std::string_view bytes, void* context) {
        // The lambda captures nothing; `size` reaches it as the untyped context, which must
        // therefore point to a Settings.
        auto* s = static_cast<Settings*>(context);
        s->width.set = ini::NumberInFile(bytes, kSection, kWidthKey, &s->width.value);
        s->height.set = ini::NumberInFile(bytes, kSection, kHeightKey, &s->height.value);
        s->fullscreen.set =
            ini::NumberInFile(bytes, kSection, kFullscreenKey, &s->fullscreen.value);
        s->centre.set = ini::NumberInFile(bytes, kSection, kCentreKey, &s->centre.value);
        s->lockmouse.set = ini::NumberInFile(bytes, kSection, kLockMouseKey, &s->lockmouse.value);
        s->asksize.set = ini::NumberInFile(bytes, kSection, kAskSizeKey, &s->asksize.value);
        s->dpiaware.set = ini::NumberInFile(bytes, kSection, kDpiAwareKey, &s->dpiaware.value);
      },
      &size);
  // Where no bytes were delivered, each key is still unset and its fallback applies.
  return size;
}

}  // namespace window_settings
