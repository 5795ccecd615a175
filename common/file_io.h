// The few file operations a settings file needs, on Win32 or POSIX.
#pragma once

#include <string>
#include <string_view>

namespace file_io {

// A missing file reads as empty. False only when the file exists but
// cannot be read.
bool ReadAll(const std::string& path, std::string* content);

// Replaces the file's content atomically: a temporary file in the same
// folder, then a rename over the file. Where the folder cannot take the
// temporary file, the existing file is rewritten in place instead.
// False when neither works, or when the file itself is read-only.
bool Replace(const std::string& path, std::string_view content);

}  // namespace file_io
