// A program file's headers and sections, built in memory: the game's build
// and the ways another program differs from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game_sites.h"

struct PeSection {
  uint32_t address;  // relative to the image base
  uint32_t virtual_size;
  uint32_t raw_size;
};

struct PeImage {
  uint16_t machine = 0x014C;
  bool pe32_plus = false;
  uint64_t image_base = 0x400000;
  uint16_t characteristics = 0x0102;  // executable, 32-bit
  // The game's layout: code over the size sites and site 6, the import site
  // in a data section of its own.
  std::vector<PeSection> sections = {{0x1000, 0x5F000, 0x5F000}, {0xB9000, 0x1000, 0x1000}};
  uint32_t window_proc_value = game_sites::kHostWindowProc;

  // Lays the file out in one pass: zeroed headers first, then each section's bytes appended as its
  // table entry is written. Header fields not set here stay zero.
  std::string Bytes() const {
    const uint32_t pe = 0x80, optional_size = pe32_plus ? 240 : 224;
    // The section table follows the optional header: 0x80 + 24 + 224 = 0x178 for PE32, 0x188 for
    // PE32+. At 40 bytes an entry, 16 or 15 sections fit below 0x400; more would run into section
    // data.
    const uint32_t table = pe + 24 + optional_size;
    uint32_t raw = 0x400;
    std::string file(raw, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    Put32(&file, 0x3C, pe);
    std::memcpy(&file[pe], "PE\0\0", 4);
    Put16(&file, pe + 4, machine);
    Put16(&file, pe + 6, static_cast<uint16_t>(sections.size()));
    Put16(&file, pe + 20, static_cast<uint16_t>(optional_size));
    Put16(&file, pe + 22, characteristics);
    Put16(&file, pe + 24, pe32_plus ? 0x20B : 0x10B);
    if (pe32_plus) {
      // PE32+ keeps a 64-bit base at offset 24 of the optional header, low half first; PE32 keeps
      // only the low 32 bits, at offset 28.
      Put32(&file, pe + 24 + 24, static_cast<uint32_t>(image_base));
      Put32(&file, pe + 24 + 28, static_cast<uint32_t>(image_base >> 32));
    } else {
      Put32(&file, pe + 24 + 28, static_cast<uint32_t>(image_base));
    }
    for (size_t i = 0; i < sections.size(); ++i) {
      const uint32_t entry = table + 40 * static_cast<uint32_t>(i);
      std::memcpy(&file[entry], ".sect", 5);
      Put32(&file, entry + 8, sections[i].virtual_size);
      Put32(&file, entry + 12, sections[i].address);
      Put32(&file, entry + 16, sections[i].raw_size);
      Put32(&file, entry + 20, raw);
      // Grown before the patch below, which writes into these bytes. The default sections start at
      // 0x400 and 0x5F400.
      file.resize(raw + sections[i].raw_size, '\0');
      // An absolute address made relative, so another image_base shifts where the value lands.
      // Only a section whose raw bytes hold all four bytes gets it.
      const uint64_t site = game_sites::kWindowProcSite - image_base;
      if (site >= sections[i].address &&
          site + 4 <= uint64_t{sections[i].address} + sections[i].raw_size)
        Put32(&file, raw + static_cast<uint32_t>(site - sections[i].address), window_proc_value);
      raw += sections[i].raw_size;
    }
    return file;
  }

  static void Put16(std::string* file, uint32_t at, uint16_t value) {
    (*file)[at] = static_cast<char>(value);
    (*file)[at + 1] = static_cast<char>(value >> 8);
  }
  static void Put32(std::string* file, uint32_t at, uint32_t value) {
    Put16(file, at, static_cast<uint16_t>(value));
    Put16(file, at + 2, static_cast<uint16_t>(value >> 16));
  }
};
