// The check of the library's file before any game process exists: a DLL
// for the game's machine, whole, as a loader such as Detours' withdll reads
// a DLL's headers before it creates a process. Whether it is the kit's own
// library shows only once the game has loaded it (the sites read back).
#pragma once

#include <cstdint>

#include "pe_headers.h"

enum class LibraryCheck {
  Fits,            // a DLL of the game's machine, its data all there
  Unreadable,      // the file could not be opened (the caller's finding)
  NotProgramFile,  // no PE headers: a text, an archive, anything else
  CutShort,        // the file ends within its headers or its sections' data
  Program,         // a program, not a DLL
  OtherMachine,    // a DLL for another processor or bitness
};

struct LibraryFacts {
  LibraryCheck check = LibraryCheck::NotProgramFile;
  uint16_t machine = 0;
  uint32_t error = 0;  // Unreadable: the Windows error
};

// Reads the headers, the section table and the last byte of each
// section's data.
LibraryFacts CheckLibrary(const pe::ReadAt& read);
