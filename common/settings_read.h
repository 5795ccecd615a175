// Reads a settings file without allocating: the file is mapped, scanned in
// place and unmapped. For code that runs inside the loader (the patch
// library, through window_settings), where the heap and exceptions are off
// limits; SettingsFile for anything that writes.
#pragma once

#include <string_view>

// Hands the whole file's bytes to `use` while they are mapped. False, and
// `use` not called, when the file is missing, empty or cannot be mapped:
// it then holds no key either. `path` is UTF-8, as file_io's paths are.
bool WithSettingsBytes(const char* path, void (*use)(std::string_view bytes, void* context),
                       void* context);
