/*
 * Builds small PE images in memory, varies them one trait at a time and expects CheckFile to give
 * the matching verdict. Game() is the accepted starting point, a PeImage whose Bytes() become the
 * file, and Check serves those bytes through a reader callback. The last test also logs the
 * offsets read, to hold the check to the headers and one site.
 */
#include "game_file.h"

#include <gtest/gtest.h>

#include "game_sites.h"
#include "pe_image.h"

namespace {

using game_build::FileCheck;

game_build::FileFacts Check(const std::string& file, std::vector<uint64_t>* reads = nullptr) {
  return game_build::CheckFile([&](uint64_t offset, void* into, uint32_t size) {
    if (reads) reads->push_back(offset);
    // The offset is tested first: past the end, the unsigned subtraction would wrap to a huge
    // remainder and let the copy run.
    if (offset > file.size() || file.size() - offset < size) return false;
    std::memcpy(into, file.data() + offset, size);
    return true;
  });
}

PeImage Game() {
  PeImage image;
  // The 64-bit test flavour's stand-in games are of its own machine.
  if (game_build::kMachine == 0x8664) {
    image.machine = 0x8664;
    image.pe32_plus = true;
    image.characteristics = 0x0022;
  }
  return image;
}

TEST(GameFile, TellsTheBuildFromEveryOtherFile) {
  struct Case {
    const char* name;
    PeImage image;
    FileCheck expect;
  };
  std::vector<Case> cases;
  cases.push_back({"the build", Game(), FileCheck::Build});
  {
    PeImage other = Game();
    other.machine = other.machine == 0x014C ? 0x8664 : 0x014C;
    other.pe32_plus = !other.pe32_plus;
    cases.push_back({"the other bitness", other, FileCheck::OtherMachine});
  }
  {
    PeImage arm = Game();
    arm.machine = 0xAA64;
    cases.push_back({"another processor", arm, FileCheck::OtherMachine});
  }
  {
    PeImage dll = Game();
    dll.characteristics |= 0x2000;
    cases.push_back({"a library named .exe", dll, FileCheck::NotProgram});
  }
  {
    PeImage relocated = Game();
    relocated.image_base = 0x10000000;
    cases.push_back({"the usual DLL base", relocated, FileCheck::OtherImageBase});
  }
  {
    PeImage high = Game();
    // The low 32 bits are 0x400000, the expected base, so a comparison cut to 32 bits would accept
    // it. Only a PE32+ header has a 64-bit field for such a base.
    high.image_base = 0x100400000ull;
    high.pe32_plus = true;
    cases.push_back({"a base above 4 GiB", high, FileCheck::OtherImageBase});
  }
  {
    PeImage small = Game();
    small.sections = {{0x1000, 0x57000, 0x57000}};
    cases.push_back({"an image that ends before the sites", small, FileCheck::SitesOutside});
  }
  {
    PeImage gap = Game();
    gap.sections = {
        {0x1000, 0x56000, 0x56000}, {0x57400, 0x20000, 0x20000}, {0xB9000, 0x1000, 0x1000}};
    cases.push_back({"sites 1 and 2 between sections", gap, FileCheck::SitesOutside});
  }
  {
    PeImage edge = Game();
    // The section ends at 0x1000 + 0x56340 = 0x57340, two bytes past 0x5733E: a site that merely
    // starts inside is not enough.
    edge.sections = {{0x1000, 0x5633E + 2, 0x5633E + 2}, {0xB9000, 0x1000, 0x1000}};
    cases.push_back({"site 6 across a section's end", edge, FileCheck::SitesOutside});
  }
  {
    PeImage other = Game();
    other.window_proc_value = 0x454350;
    cases.push_back({"another build", other, FileCheck::OtherWindowProc});
  }
  {
    PeImage bss = Game();
    // 0x5F000 bytes in the image but 0x50000 in the file, so zeros from 0x51000 on. The site still
    // lies in the image, hence a verdict on its value and not on its place.
    bss.sections = {{0x1000, 0x5F000, 0x50000}, {0xB9000, 0x1000, 0x1000}};
    cases.push_back({"site 6 past the file's data: zeros", bss, FileCheck::OtherWindowProc});
  }
  {
    PeImage no_raw_size = Game();
    // With a virtual size of 0 the file size must count, or the sites would seem to lie outside.
    no_raw_size.sections = {{0x1000, 0, 0x5F000}, {0xB9000, 0, 0x1000}};
    cases.push_back({"sections sized by their file data", no_raw_size, FileCheck::Build});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(c.image.Bytes()).check, c.expect);
  }
}

TEST(GameFile, RefusesWhatIsNoProgramWithoutReadingPastIt) {
  const std::string game = Game().Bytes();
  std::string no_signature = game;
  no_signature[0x80] = 'N';
  std::string far_header = game;
  PeImage::Put32(&far_header, 0x3C, 0x7FFFFFF0);
  std::string no_magic = game;
  // The optional header follows the 4-byte signature and the 20-byte file header. Its magic must
  // be 0x10B (PE32) or 0x20B (PE32+).
  PeImage::Put16(&no_magic, 0x80 + 24, 0x107);
  const std::string files[] = {"",
                               "MZ",
                               "Just a text file that someone named setup.exe\r\n",
                               no_signature,
                               far_header,
                               no_magic,
                               game.substr(0, 0x100)};
  for (const std::string& file : files) {
    SCOPED_TRACE(file.size());
    EXPECT_EQ(Check(file).check, FileCheck::NotProgram);
  }
  // A file cut short within its sections is not the build either.
  EXPECT_NE(Check(game.substr(0, 0x400 + 0x1000)).check, FileCheck::Build);
}

TEST(GameFile, ReadsHeadersAndTheOneSiteOnly) {
  std::vector<uint64_t> reads;
  const game_build::FileFacts facts = Check(Game().Bytes(), &reads);
  EXPECT_EQ(facts.check, FileCheck::Build);
  EXPECT_EQ(facts.window_proc_value, game_sites::kHostWindowProc);
  EXPECT_EQ(facts.image_base, 0x400000u);
  ASSERT_FALSE(reads.empty());
  // The last read is site 6, in the first section's data.
  EXPECT_EQ(reads.back(), 0x400u + (game_sites::kWindowProcSite - 0x401000));
  // Section data starts at 0x400, so each read before the last must begin in the headers.
  for (size_t i = 0; i + 1 < reads.size(); ++i) EXPECT_LT(reads[i], 0x400u) << i;
}

}  // namespace
