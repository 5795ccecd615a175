/*
 * Walks the import descriptors through the caller's reader and collects the DLL names; a failed
 * read ends the walk and keeps the names found so far.
 */
#include "imports.h"

#include <cstdint>

#include "ascii_case.h"

std::vector<std::string> ImportedDlls(const pe::ReadAt& read) {
  std::vector<std::string> names;
  pe::Headers headers;
  if (!pe::ReadHeaders(read, &headers) || !headers.import_directory) return names;
  const uint64_t first = headers.FileOffset(headers.import_directory);
  if (!first) return names;
  auto u32 = [&](uint64_t at, uint32_t* v) { return read(at, v, 4); };
  for (uint32_t i = 0; i < 1024; ++i) {
    // Each descriptor takes 20 bytes, so the third (i = 2) starts at first + 40.
    const uint64_t descriptor = first + 20ull * i;
    uint32_t lookup = 0, name = 0, thunks = 0;
    if (!u32(descriptor, &lookup) || !u32(descriptor + 12, &name) || !u32(descriptor + 16, &thunks))
      break;
    // An all-zero descriptor closes the table.
    if (!lookup && !name && !thunks) break;
    const uint64_t at = headers.FileOffset(name);
    if (!at) continue;
    std::string text;
    // A name ends at its null, at a failed read or at 260 characters, so a damaged file cannot
    // make it grow without limit.
    char c = 0;
    while (text.size() < 260 && read(at + text.size(), &c, 1) && c) text.push_back(c);
    if (!text.empty()) names.push_back(text);
  }
  return names;
}

bool IsApiSet(const std::string& name) {
  return ascii_case::StartsWith(name, "api-ms-") || ascii_case::StartsWith(name, "ext-ms-");
}
