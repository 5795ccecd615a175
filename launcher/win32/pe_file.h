// A program file's headers read where the launcher checks a file (the
// game, the library, a DLL the game needs): opened so that others may go on
// using it, read at any offset.
#pragma once

#include <windows.h>

#include <string>

#include "pe_headers.h"
#include "win32_helpers.h"

namespace win32 {

// Reads an open file at any offset; the file's position is not used.
inline pe::ReadAt ReaderOf(HANDLE file) {
  return [file](uint64_t offset, void* into, uint32_t size) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, into, size, &got, &at) && got == size;
  };
}

// Opens a file to read its headers; others may read, write and delete it
// meanwhile. Holds none when it cannot be opened (GetLastError says why).
inline Handle OpenToRead(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace win32
