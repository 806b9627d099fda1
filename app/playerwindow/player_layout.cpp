/*
 * Cuts the client area from top to bottom: the waveform takes the height the controls leave, then
 * come the slider, the information column and the two button rows. Boxes are worked out from the
 * margin, the dialog unit and the boxes placed before them, so the order of the steps matters.
 */
#include "app/playerwindow/player_layout.h"

#include <algorithm>

namespace {

// The waveform never gets wider than its peak buffer.
constexpr int kMaximumWaveformWidth = 2048;
constexpr double kTallControlsLines = 25;
constexpr double kWideControlsLines = 12;
constexpr double kTallThresholdLines = 17;

}  // namespace

int RoundPlayerUnits(double x) {
  return static_cast<int>(x + 0.5);
}

PlayerLayout PlayerLayout::Compute(int width, int height, double cw, double ch, bool withWaveform) {
  PlayerLayout out;
  const int m = RoundPlayerUnits(0.5 * cw);
  const int sh = RoundPlayerUnits(1.29 * ch);
  const int r18 = RoundPlayerUnits(1.8 * ch);
  out.tall = width < height && RoundPlayerUnits(kTallThresholdLines * ch) < height;
  const double f = out.tall ? kTallControlsLines : kWideControlsLines;
  const int h2 = height - RoundPlayerUnits(1.25 * ch);
  // The controls take a fixed number of lines but no more than the height there is, so the
  // waveform's share cannot go negative. At 600 x 300 with ch 17, h2 is 279 and c is 204, which
  // leaves 75 for the waveform.
  const int c = std::min(RoundPlayerUnits(f * ch), h2);
  const int w2 = width - 2 * m;

  const int wh = withWaveform ? h2 - c : 0;
  if (wh != 0) {
    out.waveform = {m, m, w2, wh};
    if (w2 > kMaximumWaveformWidth)
      out.waveform = {m + (w2 - kMaximumWaveformWidth) / 2, m, kMaximumWaveformWidth, wh};
  }
  out.slider = {m, wh + 2 * m, w2, sh};
  const int y0 = sh + m + wh + 2 * m;

  const int cwid = out.tall ? w2 : w2 / 2;
  const int infoX = out.tall ? 2 * m : w2 / 2 + 3 * m;
  const int infoW = cwid - 2 * m;
  // A tall window gives the column about half of the remaining height, because the buttons stand
  // under it instead of beside it.
  const int rh = ((h2 - y0 - 2 * m) / (out.tall ? 2 : 1) - (2 * m + r18)) / 3;

  out.time = {infoX, out.tall ? y0 : y0 + RoundPlayerUnits(0.13 * ch), infoW, rh};
  const int meterY = out.time.y + rh + m;
  out.meter = {infoX, meterY, infoW, std::min(rh, h2 - 4 * m - meterY)};
  const int volumeY = meterY + rh + m;
  out.volume = {infoX, volumeY, infoW, out.tall ? r18 : rh};
  out.device = {infoX, volumeY + out.volume.height + m, infoW, r18};

  const int yb = out.tall ? out.device.y + r18 + 2 * m : y0;
  const int a = h2 - 2 * m - yb;
  const int topHeight = static_cast<int>(0.55 * a);
  const int bottomHeight = static_cast<int>(0.45 * a);
  const int topW = (cwid - 2 * m) / 3;
  for (int i = 0; i < 3; ++i)
    out.topRow[i] = {i * topW + (i + 1) * m, yb, topW, topHeight};
  const int bottomW = (cwid - 3 * m) / 4;
  for (int i = 0; i < 4; ++i)
    out.bottomRow[i] = {i * bottomW + (i + 1) * m, yb + m + topHeight, bottomW, bottomHeight};
  return out;
}
