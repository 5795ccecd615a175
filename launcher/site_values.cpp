#include "site_values.h"

#include "launcher_texts.h"
#include "outcome.h"

std::wstring JudgeSites(const uint32_t (&values)[kSiteCount], int32_t width, int32_t height,
                        InLibrary in_library, const void* context) {
  for (size_t i = 0; i < kSiteCount; ++i) {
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
        if (!in_library(context, value))
          return Say(Txt::RowsMouse, {{"row", std::to_wstring(i + 1)},
                                      {"address", Hex(site.address)},
                                      {"found", Hex(value)}});
        break;
    }
  }
  return {};
}
