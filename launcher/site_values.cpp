/*
 * Holds the values read back from the game against the patch table, row by row, and stops at the
 * first that differs. A size must match exactly; a routine's address need only satisfy the
 * caller's `in_library`.
 */
#include "site_values.h"

#include "launcher_texts.h"
#include "outcome.h"

// `index` must be below kSiteCount: it is not checked.
bool IsSizeSite(size_t index) {
  const game_build::PatchValue value = game_build::kPatchTable[index].value;
  return value == game_build::PatchValue::Width || value == game_build::PatchValue::Height;
}

std::wstring JudgeSites(const uint32_t (&values)[kSiteCount], int32_t width, int32_t height,
                        InLibrary in_library, const void* context, size_t* wrong) {
  for (size_t i = 0; i < kSiteCount; ++i) {
    // Set before the row is judged, so that an early return leaves the failing row's index behind.
    if (wrong) *wrong = i;
    const game_build::PatchSite& site = game_build::kPatchTable[i];
    const uint32_t value = values[i];
    switch (site.value) {
      case game_build::PatchValue::Width:
      case game_build::PatchValue::Height: {
        const int32_t want = site.value == game_build::PatchValue::Width ? width : height;
        if (static_cast<int32_t>(value) != want)
          return Say(Txt::RowsSize, {{"found", std::to_wstring(static_cast<int32_t>(value))},
                                     {"wanted", std::to_wstring(want)}});
        break;
      }
      case game_build::PatchValue::ScaledScreenToClient:
      case game_build::PatchValue::ScaledWindowProc:
        if (!in_library(context, value)) return Say(Txt::RowsMouse);
        break;
    }
  }
  if (wrong) *wrong = kSiteCount;
  return {};
}
