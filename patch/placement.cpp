/*
 * Turns the settings and the monitor's rectangles into the window's final rectangle. Arrange works
 * out the windowed place first, then lets a full-screen picture replace it. Nothing here keeps
 * state, so a result depends on the arguments alone.
 */
#include "placement.h"

namespace placement {

Mode ModeOf(const window_settings::Settings& settings) {
  Mode mode;
  mode.fullscreen = settings.Fullscreen();
  mode.centre = settings.Centre();
  mode.lockmouse = settings.LockMouse();
  return mode;
}

bool Contains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

Size FullScreenPicture(Size configured, const Rect& monitor) {
  const Size area = {monitor.Width(), monitor.Height()};
  if (configured.width <= 0 || configured.height <= 0 || area.width <= 0 || area.height <= 0)
    return {0, 0};
  // Never enlarged: 800 x 600 stays so on 1920 x 1080, while 1600 x 1200 is too tall and becomes
  // 1440 x 1080.
  if (configured.width <= area.width && configured.height <= area.height) return configured;
  return window_settings::LargestFourByThree(area);
}

Rect CentredOn(const Rect& area, Size size) {
  // 64 bits: a rectangle may span the whole signed range.
  int64_t left = area.left + (static_cast<int64_t>(area.Width()) - size.width) / 2;
  int64_t top = area.top + (static_cast<int64_t>(area.Height()) - size.height) / 2;
  // A width of 1000 on an area from 0 to 800 gives -100, raised to 0; the excess then hangs over
  // the right edge.
  if (left < area.left) left = area.left;
  if (top < area.top) top = area.top;
  return {static_cast<int32_t>(left), static_cast<int32_t>(top),
          static_cast<int32_t>(left + size.width), static_cast<int32_t>(top + size.height)};
}

Rect WindowPlace(const Rect& window, const Rect& work, bool centre) {
  if (!centre && Contains(work, window)) return window;
  return CentredOn(work, {window.Width(), window.Height()});
}

Arrangement Arrange(const Mode& mode, const Rect& window, const Rect& monitor, const Rect& work,
                    Size configured) {
  Arrangement a;
  a.monitor = monitor;
  // Worked out even for full screen, since WithoutFullScreen falls back to it.
  a.window = WindowPlace(window, work, mode.centre);
  a.rect = a.window;
  if (mode.fullscreen) {
    const Size picture = FullScreenPicture(configured, monitor);
    if (picture.width > 0) {
      a.fullscreen = true;
      a.rect = CentredOn(monitor, picture);
    }
  }
  return a;
}

}  // namespace placement
