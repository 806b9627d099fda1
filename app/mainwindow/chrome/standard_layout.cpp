/*
 * Computes the layout from the bottom edge upwards: the player rows stand on the lower edge, the
 * panes lie above them, and the list takes what is left below the small toolbar. `bottom` hands
 * the free space from one stage to the next, so their order matters.
 */
#include "app/mainwindow/chrome/standard_layout.h"

#include <algorithm>

#include "app/mainwindow/dialog/main_dialog_controls.h"

namespace {

using namespace main_controls;

// round(x): x + 0.5 truncated.
int StandardRound(double x) {
  // Rounds to nearest only for x of 0 or more.
  return static_cast<int>(x + 0.5);
}

}  // namespace

StandardLayout ComputeStandardLayout(const StandardLayoutInput& in) {
  StandardLayout out;
  auto place = [&out](int id, int x, int y, int w, int h) {
    out.frames.push_back({id, x, y, w, h});
  };
  const int W = in.width, H = in.height, T = in.top;
  const int ST = in.smallToolbarHeight, LT = in.largeToolbarHeight;
  place(kSmallToolbarStrip, 0, T, W, ST);
  auto r = [&in](int n) { return static_cast<int>(n * in.scale); };
  // Measured back from the right edge: a width of 700 at scale 1 gives 430, 590, 630 and 670.
  const int edges[5] = {W - r(160) - r(40) - r(40) - r(30), W - r(40) - r(40) - r(30),
                        W - r(40) - r(30), W - r(30), -1};
  std::copy(std::begin(edges), std::end(edges), out.statusEdges);
  // Row metrics.
  const double uw = in.uw, uh = in.uh;
  const int g = StandardRound(0.11 * uh);
  const int rowH = StandardRound(1.23 * uh);
  const int e = StandardRound(0.05 * uh);
  const int m = static_cast<int>(StandardRound(1.29 * uh) * 0.9);
  const int q = StandardRound(0.25 * uw);
  const int hw = StandardRound(0.5 * uw);
  const int p = StandardRound(0.29 * uh);
  const int b = m + 2 * rowH;
  // With uh 16 and H 500, b is 18 + 2 * 20 = 58, so y1 is 442, y0 422 and y2 424.
  const int y1 = H - g + 2 * e - b;
  const int y0 = y1 - g - m;
  const int y2 = y0 + 2 * e;
  // Integer division: W 700 and uw 7 give (700 - 28) / 7 = 96.
  const int c = (W - StandardRound(4 * uw)) / 7;
  const int bw = c - q;
  out.columnWidth = c;
  // The player rows.
  place(kLevelMeter, q, y2, bw, m);
  place(kPlay, q, y1, bw, b);
  place(kStop, q + c, y1, bw, b);
  place(kPositionSlider, q + c, y2, 4 * c - StandardRound(0.75 * uw), m);
  place(kToStart, q + 2 * c, y1, bw, b);
  place(kRewind, q + 3 * c, y1, bw, b);
  place(kFastForward, q + 4 * c, y1, bw, b);
  place(kTimeText, q + 5 * c, y2, bw, rowH - e);
  place(kToEnd, q + 5 * c, y1, bw, b);
  const int x6 = q + 6 * c;
  const int rightX = x6 + 2 * q;
  const int rightW = W - (x6 + q) - hw;
  place(kVolumeLabel, x6 + q + hw, y0 + 2 * e - p, rightW, rowH);
  place(kPlayerSeparator, x6, y0, q, rowH + (rowH - e) + m + StandardRound(1.17 * uh));
  place(kVolume, rightX, y1 - p, rightW, rowH - e);
  place(kSpeedLabel, rightX, y1 + (rowH - e), rightW, rowH - e);
  place(kSpeedSlider, rightX, y1 + 2 * (rowH - e), rightW, m);
  // The notes and video panes below the divider.
  int bottom = y0 - g;
  if (in.notesWanted || in.videoShown) {
    int position = std::min(in.dividerPosition, bottom - StandardRound(uh));
    // Applied last, so the lower limit wins when a small window leaves no room for both.
    position = std::max(position, StandardRound(8 * uh) + LT + ST - 1);
    const int below = position + in.dividerThickness;
    const int area = bottom - below;
    // The video is one and a half times as wide as the area is high; the notes get the rest.
    const int videoWidth = in.videoShown ? 3 * area / 2 : 0;
    out.notesWidth = W - videoWidth;
    // A width of 20 counts as shown but is not placed.
    out.notesShown = in.notesWanted && out.notesWidth > 19;
    out.notesPlaced = out.notesShown && out.notesWidth >= 21;
    out.dividerUsed = true;
    out.dividerPosition = position;
    if (in.videoShown)
      place(kVideo, 0, below, W - out.notesWidth, area - 2);
    if (out.notesPlaced)
      place(kNotes, W - out.notesWidth, below, out.notesWidth, area - 2);
    bottom = position;
  }
  // The list between the small toolbar and the panes.
  place(kList, 0, T + ST, W, bottom - T - ST);
  return out;
}
