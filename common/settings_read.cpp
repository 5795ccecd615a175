/*
 * Maps a settings file read-only and runs the caller's function over its bytes in place, in one
 * version for Windows and one for POSIX systems. Both open the file, take its size, map it, call
 * `use` once and then release everything again. The bytes are gone once `use` has returned, so it
 * must copy whatever it wants to keep.
 */
#include "settings_read.h"

#include <iterator>

#include "text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

bool WithSettingsBytes(const char* path, void (*use)(std::string_view bytes, void* context),
                       void* context) {
  // Widened on the stack: the library reads in the loader, without a heap.
  // A longer path could not be opened without the "\\?\" form anyway.
  wchar_t wide[1024];
  if (!text_encoding::Utf8ToWide(path, wide, std::size(wide))) return false;
  // Full sharing lets others hold or open the file for writing or deleting meanwhile.
  HANDLE file =
      CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool used = false;
  LARGE_INTEGER size;
  // An empty file cannot be mapped; it holds nothing anyway.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30)) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        // A view covers whole pages, so the length has to come from the file's size.
        use(std::string_view(static_cast<const char*>(view), static_cast<size_t>(size.QuadPart)),
            context);
        used = true;
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
  return used;
}

#else

bool WithSettingsBytes(const char* path, void (*use)(std::string_view bytes, void* context),
                       void* context) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool used = false;
  struct stat st;
  // A folder or a pipe can be opened too; only a regular file goes on to be mapped.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view != MAP_FAILED) {
      use(std::string_view(static_cast<const char*>(view), size), context);
      used = true;
      munmap(view, size);
    }
  }
  close(fd);
  return used;
}

#endif
