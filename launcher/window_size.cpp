#include "window_size.h"

#include <cstdint>

#include "launcher_texts.h"
#include "window_settings.h"

namespace {

// 4:3, each the largest that fits a common screen height (480, 600, 768,
// 960, 1080, 1200, 1440, 2160, 2880, 4320 pixels).
constexpr WindowSize kSteps[] = {{window_settings::kGameWidth, window_settings::kGameHeight},
                                 {800, 600},
                                 {1024, 768},
                                 {1280, 960},
                                 {1440, 1080},
                                 {1600, 1200},
                                 {1920, 1440},
                                 {2880, 2160},
                                 {3840, 2880},
                                 {5760, 4320}};

bool Fits(WindowSize size, WindowSize work) {
  return size.width <= work.width && size.height <= work.height;
}

bool Before(WindowSize a, WindowSize b) {
  return a.width != b.width ? a.width < b.width : a.height < b.height;
}

}  // namespace

bool AsksForTheSize(const wchar_t* value) {
  return value && *value && std::wstring_view(value) != L"0";
}

std::string SizeOption::Label() const {
  std::string label = SayNarrow(Txt::SizeRow, {{"width", std::to_string(size.width)},
                                               {"height", std::to_string(size.height)}});
  if (largest) label = SayNarrow(Txt::SizeLargest, {{"size", label}});
  if (set_now) label = SayNarrow(Txt::SizeSetNow, {{"size", label}});
  return label;
}

SizeOptions OfferSizes(WindowSize work, WindowSize current) {
  SizeOptions offer;
  // The game's own size always, then every step that fits.
  for (const WindowSize& step : kSteps)
    if (step == kSteps[0] || Fits(step, work)) offer.options.push_back({step});
  if (Fits(offer.options.back().size, work)) offer.options.back().largest = true;

  bool listed = false;
  for (const SizeOption& option : offer.options) listed |= option.size == current;
  if (!listed) {
    SizeOption own{current, false, true};
    auto at = offer.options.begin();
    while (at != offer.options.end() && Before(at->size, current)) ++at;
    offer.options.insert(at, own);
  }
  for (size_t i = 0; i < offer.options.size(); ++i)
    if (offer.options[i].size == current) offer.selected = static_cast<int>(i);
  return offer;
}

SizeWrite WhatToWrite(const window_settings::Size& now, WindowSize chosen) {
  return {!now.width.set || now.width.value != chosen.width,
          !now.height.set || now.height.value != chosen.height};
}
