// The library's file checked before any game process exists: each kind of
// file in its place, what the check reads, and what the box says.
#include "library_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game_file.h"
#include "outcome.h"
#include "pe_image.h"

namespace {

// Runs CheckLibrary over bytes held in memory: the reader it is handed copies from the string, so
// each case needs no file on disk.
LibraryFacts Check(const std::string& file) {
  return CheckLibrary([&](uint64_t offset, void* into, uint32_t size) {
    // The offset is compared first, so the unsigned subtraction cannot wrap. A read that runs past
    // the end fails whole and copies nothing: 64 bytes at offset 0 of a 19-byte text are refused.
    if (offset > file.size() || file.size() - offset < size) return false;
    std::memcpy(into, file.data() + offset, size);
    return true;
  });
}

// A DLL of the game's machine (the 64-bit test flavour's for its own).
PeImage Library() {
  // The base that the cases alter, so it has to pass the check as it stands. In the 32-bit build
  // the machine and pe32_plus keep PeImage's defaults.
  PeImage image;
  image.image_base = 0x10000000;
  image.sections = {{0x1000, 0x2000, 0x1800}, {0x3000, 0x1000, 0x200}};
  if (game_build::kMachine == 0x8664) {
    image.machine = 0x8664;
    image.pe32_plus = true;
    image.characteristics = 0x2022;
  } else {
    image.characteristics = 0x2102;
  }
  return image;
}

TEST(LibraryFile, TellsADllTheGameCanLoadFromEveryOtherFile) {
  const std::string library = Library().Bytes();
  PeImage other_bitness = Library();
  // Machine, pe32_plus and characteristics change together, so the result is a consistent DLL of
  // the other bitness and differs in nothing else. The characteristics are chosen from pe32_plus
  // after it is flipped.
  other_bitness.machine = other_bitness.machine == 0x014C ? 0x8664 : 0x014C;
  other_bitness.pe32_plus = !other_bitness.pe32_plus;
  other_bitness.characteristics = other_bitness.pe32_plus ? 0x2022 : 0x2102;
  PeImage arm = Library();
  arm.machine = 0xAA64;
  PeImage program = Library();
  // Bit 0x2000 marks a DLL in the PE header; clearing it turns 0x2102 into 0x0102, or 0x2022 into
  // 0x0022.
  program.characteristics &= static_cast<uint16_t>(~0x2000);
  std::string far_header = library;
  // The four bytes at 0x3C hold the offset of the PE header.
  PeImage::Put32(&far_header, 0x3C, 0x7FFFFFF0);
  struct Case {
    const char* name;
    std::string file;
    LibraryCheck check;
  };
  // The cut in the section table falls inside it for both bitnesses. The PE header starts at 0x80,
  // its signature and file header take 24 bytes, and a table row takes 40. After a 32-bit optional
  // header of 224 bytes the cut is 10 bytes into the second row; after a 64-bit one of 240 it is
  // 34 bytes into the first.
  const Case cases[] = {
      {"a DLL of the game's machine", library, LibraryCheck::Fits},
      {"the other bitness", other_bitness.Bytes(), LibraryCheck::OtherMachine},
      {"another processor", arm.Bytes(), LibraryCheck::OtherMachine},
      {"a program", program.Bytes(), LibraryCheck::Program},
      {"a text", "This is not a library\r\n", LibraryCheck::NotProgramFile},
      {"empty", "", LibraryCheck::NotProgramFile},
      {"MZ and a text", "MZ but nothing more", LibraryCheck::CutShort},
      // Whole, but its header offset (text) points far past any header.
      {"MZ and a longer text", "MZ" + std::string(200, 'x'), LibraryCheck::NotProgramFile},
      {"its header offset past any header", far_header, LibraryCheck::NotProgramFile},
      {"cut in its headers", library.substr(0, 0x100), LibraryCheck::CutShort},
      {"cut in its section table", library.substr(0, 0x80 + 24 + 224 + 50), LibraryCheck::CutShort},
      {"cut in its first section's data", library.substr(0, 0x400 + 0x1000),
       LibraryCheck::CutShort},
      {"its last byte missing", library.substr(0, library.size() - 1), LibraryCheck::CutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.file).check, c.check);
  }
  std::string not_pe = library;
  not_pe[0x80] = 'N';  // no PE signature where the header says
  EXPECT_EQ(Check(not_pe).check, LibraryCheck::NotProgramFile);
}

bool Has(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

TEST(LibraryFile, TheRefusalSaysWhatTheFileIs) {
  const std::wstring path = L"C:\\QV4\\qv4_patch.dll";
  struct Case {
    LibraryFacts facts;
    std::wstring says;
  };
  // The foreign machine must differ from the one this build expects, so its number and the
  // expected sentence both switch on this.
  const bool wide = game_build::kMachine == 0x8664;
  const Case cases[] = {
      {{LibraryCheck::NotProgramFile, 0, 0}, L"it is not a program file"},
      {{LibraryCheck::CutShort, 0x014C, 0}, L"it is cut short"},
      {{LibraryCheck::Program, 0x014C, 0}, L"it is a program, not a DLL"},
      {{LibraryCheck::OtherMachine, static_cast<uint16_t>(wide ? 0x014C : 0x8664), 0},
       wide ? L"it is a 32-bit x86 DLL, and the game needs a 64-bit x86 one"
            : L"it is a 64-bit x86 DLL, and the game needs a 32-bit x86 one"},
      {{LibraryCheck::OtherMachine, 0x1234, 0}, L"it is a machine 0x1234 DLL"},
      {{LibraryCheck::Unreadable, 0, 32}, L"it cannot be read (error 32: unknown error)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = LibraryUnusableOutcome(path, c.facts);
    EXPECT_EQ(outcome.refusal, Refusal::LibraryUnusable);
    EXPECT_TRUE(Has(outcome.message,
                    L"The window-size patch " + path + L" is no library the game can load: "))
        << outcome.message.size();
    EXPECT_TRUE(Has(outcome.message, c.says)) << std::string(c.says.begin(), c.says.end());
    EXPECT_TRUE(Has(outcome.message, L"Nothing was started. Copy qv4_patch.dll from the kit"));
  }
  // Same error number as in the last row above, now with a system text passed in: it takes the
  // place of "unknown error" while the number stays.
  const Outcome locked = LibraryUnusableOutcome(path, {LibraryCheck::Unreadable, 0, 32},
                                                L"The file is in use by another process");
  EXPECT_TRUE(Has(locked.message, L"(error 32: The file is in use by another process)"));
}

}  // namespace
