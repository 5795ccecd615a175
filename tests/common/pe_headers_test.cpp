// A PE file's headers: where an address of the image lies in the file.
// Past a section's file data the loader gives zeros, so a name there is
// read from nowhere, never from the file's next bytes.
#include "pe_headers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imports.h"
#include "pe_image.h"

namespace {

pe::ReadAt ReaderOf(const std::string& file) {
  return [&file](uint64_t offset, void* into, uint32_t size) {
    if (offset > file.size() || file.size() - offset < size) return false;
    std::memcpy(into, file.data() + offset, size);
    return true;
  };
}

// Two sections: the first holds 0x1000 bytes in the image but only 0x200
// in the file; the second's file data follows right after those 0x200.
PeImage TwoSections() {
  PeImage image;
  image.sections = {{0x1000, 0x1000, 0x200}, {0x2000, 0x1000, 0x200}};
  return image;
}

TEST(PeHeaders, AnAddressInASectionsUninitialisedTailHasNoPlaceInTheFile) {
  const std::string file = TwoSections().Bytes();
  pe::Headers headers;
  ASSERT_TRUE(pe::ReadHeaders(ReaderOf(file), &headers));
  EXPECT_EQ(headers.FileOffset(0x1000), 0x400u);
  EXPECT_EQ(headers.FileOffset(0x11FF), 0x5FFu);
  // In the image (0x1000 long), past the file data (0x200 long).
  EXPECT_EQ(headers.FileOffset(0x1200), 0u);
  EXPECT_EQ(headers.FileOffset(0x1300), 0u);
  EXPECT_EQ(headers.FileOffset(0x2000), 0x600u);
  EXPECT_EQ(headers.FileOffset(0x2200), 0u);
  ASSERT_NE(headers.Holding(0x1300, 4), nullptr) << "the tail is in the image";
}

TEST(PeHeaders, AnImportNamedInAnUninitialisedTailIsNotReadFromTheNextSection) {
  std::string file = TwoSections().Bytes();
  // The import directory at 0x1000 (file 0x400): one DLL named at 0x1300,
  // in the first section's tail, and a second named at 0x1100.
  const uint32_t pe = 0x80;
  PeImage::Put32(&file, pe + 24 + 92, 16);          // number of data directories
  PeImage::Put32(&file, pe + 24 + 96 + 8, 0x1000);  // the import directory
  PeImage::Put32(&file, 0x400, 0x1180);             // lookup table
  PeImage::Put32(&file, 0x400 + 12, 0x1300);        // name, in the tail
  PeImage::Put32(&file, 0x400 + 16, 0x1180);
  PeImage::Put32(&file, 0x400 + 20, 0x1180);
  PeImage::Put32(&file, 0x400 + 20 + 12, 0x1100);
  PeImage::Put32(&file, 0x400 + 20 + 16, 0x1180);
  std::memcpy(&file[0x500], "real.dll", 9);
  // Where the tail's offset would fall if the image's size counted: the
  // second section's file data.
  std::memcpy(&file[0x400 + 0x300], "decoy.dll", 10);
  EXPECT_EQ(ImportedDlls(ReaderOf(file)), std::vector<std::string>{"real.dll"});
}

}  // namespace
