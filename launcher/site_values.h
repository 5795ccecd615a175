// What the read-back of the six sites makes of their values: portable, so
// that every wrong site can be tried without a game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game_build.h"

constexpr size_t kSiteCount = sizeof game_build::kPatchTable / sizeof game_build::kPatchTable[0];

// Empty when the patch took: the size in sites 1 to 4, sites 5 and 6 leading
// into the library (`in_library`, given `context`, says whether an address
// lies in it); else what differs first, in the player's words, and its
// index in `*wrong` (when given; kSiteCount when all six are right).
// `values` in the table's order.
using InLibrary = bool (*)(const void* context, uint32_t address);
std::wstring JudgeSites(const uint32_t (&values)[kSiteCount], int32_t width, int32_t height,
                        InLibrary in_library, const void* context, size_t* wrong = nullptr);

// Whether site `index` holds a size (else a routine's address).
bool IsSizeSite(size_t index);
