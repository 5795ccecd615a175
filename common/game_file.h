// The check of a program file against the build the kit fits, from its
// headers and the 4 bytes of site 6, before anything is started.
#pragma once

#include "game_build.h"
#include "pe_headers.h"

#include <cstdint>

namespace game_build {

// The game is a 32-bit x86 program. The 64-bit test flavour builds the same
// code for its own machine, so that its stand-in games count.
#if defined(_WIN64)
constexpr uint16_t kMachine = pe::kMachineAmd64;
#else
constexpr uint16_t kMachine = pe::kMachineI386;
#endif

// What a program file is, checked in this order.
enum class FileCheck {
  Build,            // the build the kit fits
  Unreadable,       // the file could not be opened (the caller's finding)
  NotProgram,       // not a Windows program (no PE headers, or a DLL)
  OtherMachine,     // a program for another processor or bitness
  OtherImageBase,   // its image does not lie at kImageBase
  SitesOutside,     // its sections do not hold all six sites
  OtherWindowProc,  // site 6 does not hold kHostWindowProc: another build
};

struct FileFacts {
  FileCheck check = FileCheck::NotProgram;
  uint16_t machine = 0;
  uint64_t image_base = 0;
  uint32_t window_proc_value = 0;  // what site 6 holds in the file
};

// Reads only the headers and the 4 bytes of site 6.
FileFacts CheckFile(const pe::ReadAt& read);

// A program of any kind, for the folder scan: NotProgram and Unreadable
// are not.
inline bool IsProgram(FileCheck check) {
  return check != FileCheck::Unreadable && check != FileCheck::NotProgram;
}

}  // namespace game_build
