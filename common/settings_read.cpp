#include "settings_read.h"

#include "ini_scan.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

int32_t Lookup(const char* data, size_t size, const char* section, const char* key,
               int32_t fallback) {
  return ini::NumberInFile(std::string_view(data, size), section, key, fallback);
}

}  // namespace

#ifdef _WIN32

int32_t ReadSettingsNumber(const char* path, const char* section, const char* key,
                           int32_t fallback) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fallback;
  int32_t result = fallback;
  LARGE_INTEGER size;
  // An empty file cannot be mapped; it holds nothing anyway.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30)) {
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        result = Lookup(static_cast<const char*>(view), static_cast<size_t>(size.QuadPart), section,
                        key, fallback);
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
  return result;
}

#else

int32_t ReadSettingsNumber(const char* path, const char* section, const char* key,
                           int32_t fallback) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  int32_t result = fallback;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view != MAP_FAILED) {
      result = Lookup(static_cast<const char*>(view), static_cast<size_t>(st.st_size), section, key,
                      fallback);
      munmap(view, static_cast<size_t>(st.st_size));
    }
  }
  close(fd);
  return result;
}

#endif
