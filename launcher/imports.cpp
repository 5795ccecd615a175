#include "imports.h"

#include <cstdint>

namespace {

struct Section {
  uint32_t address, size, raw_size, raw;
};

}  // namespace

std::vector<std::string> ImportedDlls(const game_build::ReadAt& read) {
  std::vector<std::string> names;
  auto u16 = [&](uint64_t at, uint16_t* v) { return read(at, v, 2); };
  auto u32 = [&](uint64_t at, uint32_t* v) { return read(at, v, 4); };
  uint16_t mz = 0, sections = 0, optional = 0, magic = 0;
  uint32_t pe = 0, signature = 0;
  if (!u16(0, &mz) || mz != 0x5A4D || !u32(0x3C, &pe) || !u32(pe, &signature) ||
      signature != 0x4550 || !u16(pe + 6, &sections) || !u16(pe + 20, &optional) ||
      !u16(pe + 24, &magic))
    return names;
  const uint64_t directories = pe + 24 + (magic == 0x20B ? 112 : 96);
  uint32_t count = 0, imports = 0;
  const uint64_t count_at = pe + 24 + (magic == 0x20B ? 108 : 92);
  if (!u32(count_at, &count) || count < 2 || !u32(directories + 8, &imports) || !imports)
    return names;

  std::vector<Section> table;
  for (uint32_t i = 0; i < sections; ++i) {
    const uint64_t entry = pe + 24 + optional + 40ull * i;
    Section s{};
    if (!u32(entry + 8, &s.size) || !u32(entry + 12, &s.address) || !u32(entry + 16, &s.raw_size) ||
        !u32(entry + 20, &s.raw))
      return names;
    table.push_back(s);
  }
  // The file offset of an address in the image; 0 when no section's data holds it.
  auto offset = [&](uint32_t rva) -> uint64_t {
    for (const Section& s : table)
      if (rva >= s.address && rva - s.address < s.raw_size)
        return uint64_t{s.raw} + rva - s.address;
    return 0;
  };

  const uint64_t first = offset(imports);
  if (!first) return names;
  for (uint32_t i = 0; i < 1024; ++i) {
    const uint64_t descriptor = first + 20ull * i;
    uint32_t lookup = 0, name = 0, thunks = 0;
    if (!u32(descriptor, &lookup) || !u32(descriptor + 12, &name) || !u32(descriptor + 16, &thunks))
      break;
    if (!lookup && !name && !thunks) break;
    const uint64_t at = offset(name);
    if (!at) continue;
    std::string text;
    char c = 0;
    while (text.size() < 260 && read(at + text.size(), &c, 1) && c) text.push_back(c);
    if (!text.empty()) names.push_back(text);
  }
  return names;
}

bool IsApiSet(const std::string& name) {
  std::string lower;
  for (char c : name) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  return lower.rfind("api-ms-", 0) == 0 || lower.rfind("ext-ms-", 0) == 0;
}
