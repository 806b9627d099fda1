/*
 * Converts output rectangles from root pixels to points in one pass, in input order, so each
 * screen can look back at earlier ones for its mirror source.
 */
#include "platform/x11/x11_screen_layout.h"

namespace appkit {

std::vector<Screen::Config> ScreenConfigsForOutputs(const std::vector<gfx::Rect>& outputs,
                                                    const gfx::Rect& workArea,
                                                    double scale) {
  std::vector<Screen::Config> configs;
  // Also rejects a NaN scale, and guards front() and the divisions below.
  if (outputs.empty() || !(scale > 0))
    return configs;
  const gfx::Rect& primary = outputs.front();
  auto toPoints = [&](const gfx::Rect& px) {
    // The bottom edge becomes the y origin: at scale 2, primary bottom 1600 and output bottom 1200
    // give y 200.
    return gfx::Rect((px.X() - primary.X()) / scale, (primary.MaxY() - px.MaxY()) / scale,
                     px.Width() / scale, px.Height() / scale);
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    Screen::Config config;
    config.frame = toPoints(outputs[i]);
    gfx::Rect visible = workArea.IsEmpty() ? outputs[i] : outputs[i].Intersection(workArea);
    // An output wholly outside the work area keeps its full frame.
    config.visibleFrame = visible.IsEmpty() ? config.frame : toPoints(visible);
    config.backingScaleFactor = scale;
    // Numbered from 1, since mirrorsDisplay 0 means no mirror.
    config.displayNumber = static_cast<uint32_t>(i + 1);
    for (size_t j = 0; j < i; ++j) {
      if (outputs[j] == outputs[i]) {
        config.mirrorsDisplay =
            configs[j].mirrorsDisplay ? configs[j].mirrorsDisplay : configs[j].displayNumber;
        break;
      }
    }
    configs.push_back(config);
  }
  return configs;
}

}  // namespace appkit
