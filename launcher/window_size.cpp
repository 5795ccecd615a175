#include "window_size.h"

#include <algorithm>
#include <cstdint>

#include "launcher_texts.h"
#include "window_settings.h"

namespace {

using window_settings::kGameHeight;
using window_settings::kGameWidth;

// 4:3, each the largest that fits a common screen height (480, 600, 768,
// 960, 1080, 1200, 1440, 2160, 2880, 4320 pixels), and 4x, the sharp size
// between 1440 and 2160.
constexpr WindowSize kSteps[] = {{kGameWidth, kGameHeight},
                                 {800, 600},
                                 {1024, 768},
                                 {1280, 960},
                                 {1440, 1080},
                                 {1600, 1200},
                                 {1920, 1440},
                                 {2560, 1920},
                                 {2880, 2160},
                                 {3840, 2880},
                                 {5760, 4320}};

bool Fits(WindowSize size, WindowSize work) {
  return size.width <= work.width && size.height <= work.height;
}

bool Before(WindowSize a, WindowSize b) {
  return a.width != b.width ? a.width < b.width : a.height < b.height;
}

bool Some(WindowSize size) { return size.width > 0 && size.height > 0; }

}  // namespace

bool AsksForTheSize(const wchar_t* value) {
  return value && *value && std::wstring_view(value) != L"0";
}

int SharpFactor(WindowSize size) {
  if (size.width <= 0 || size.width % kGameWidth || size.height % kGameHeight) return 0;
  const int factor = size.width / kGameWidth;
  return size.height / kGameHeight == factor ? factor : 0;
}

WindowSize LargestSharp(WindowSize monitor) {
  const int factor =
      std::max(0, std::min(monitor.width / kGameWidth, monitor.height / kGameHeight));
  return {factor * kGameWidth, factor * kGameHeight};
}

std::string SizeOption::Label() const {
  const WindowSize size = mode.size;
  const int sharp = scaled ? 0 : SharpFactor(size);
  const std::string factor = std::to_string(sharp);
  std::string label = SayNarrow(Txt::SizeRow, {{"width", std::to_string(size.width)},
                                               {"height", std::to_string(size.height)}});
  if (mode.fullscreen) {
    label = sharp ? SayNarrow(Txt::SizeFullScreenSharp, {{"size", label}, {"factor", factor}})
                  : SayNarrow(Txt::SizeFullScreen, {{"size", label}});
  } else {
    if (sharp) label = SayNarrow(Txt::SizeSharp, {{"size", label}, {"factor", factor}});
    if (largest) label = SayNarrow(Txt::SizeLargest, {{"size", label}});
  }
  if (set_now) label = SayNarrow(Txt::SizeSetNow, {{"size", label}});
  return label;
}

SizeOptions OfferSizes(Screen screen, SizeMode current) {
  SizeOptions offer;
  // Full screen: the picture as large as the monitor takes it, and the
  // largest sharp one where that is another size. Scaled, none is sharp.
  const WindowSize largest = window_settings::LargestFourByThree(screen.monitor);
  const WindowSize sharp = LargestSharp(screen.monitor);
  if (Some(largest)) offer.options.push_back({{largest, true}});
  if (!screen.scaled && Some(sharp) && !(sharp == largest))
    offer.options.push_back({{sharp, true}});
  const size_t windows = offer.options.size();

  // The game's own size always, then every step that fits.
  for (const WindowSize& step : kSteps)
    if (step == kSteps[0] || Fits(step, screen.work)) offer.options.push_back({{step, false}});
  if (Fits(offer.options.back().mode.size, screen.work)) offer.options.back().largest = true;

  bool listed = false;
  for (const SizeOption& option : offer.options) listed |= option.mode == current;
  if (!listed) {
    // Set by hand, or on another monitor: offered where it sorts.
    SizeOption own{current, false, true};
    // Full screen after the others of its kind.
    auto at = offer.options.begin() + static_cast<std::ptrdiff_t>(windows);
    if (!current.fullscreen)
      while (at != offer.options.end() && Before(at->mode.size, current.size)) ++at;
    offer.options.insert(at, own);
  }
  for (size_t i = 0; i < offer.options.size(); ++i) {
    offer.options[i].scaled = screen.scaled;
    if (offer.options[i].mode == current) offer.selected = static_cast<int>(i);
  }
  return offer;
}

SizeWrite WhatToWrite(const window_settings::Settings& now, const SizeChoice& chosen) {
  SizeWrite write;
  // A first start writes the size even where it is the default: next time
  // the window does not ask again.
  write.width = !now.width.set || now.width.value != chosen.mode.size.width;
  write.height = !now.height.set || now.height.value != chosen.mode.size.height;
  write.fullscreen = now.Fullscreen() != chosen.mode.fullscreen;
  write.lockmouse = now.LockMouseIn(chosen.mode.fullscreen) != chosen.lockmouse;
  write.asksize = now.AskSize() != chosen.asksize;
  return write;
}
