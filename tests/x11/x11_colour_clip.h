#pragma once

// A video dictation in the program itself: an ffmpeg-made clip of solid colours (a new colour
// every second) with a 1 kHz tone, where the program's list row and Play button lie, and which
// clip colour its window shows.
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window.h"
#include "gui/byid/control_access.h"
#include "gui/listview/list_view.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/measuring_home_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace tarvel::test {

// The clip's colours, one a second, in order (none of them a colour of the window's own).
inline constexpr int kColourCount = 12;
inline constexpr std::array<std::array<int, 3>, kColourCount> kColours = {{{255, 0, 0},
                                                                           {0, 255, 0},
                                                                           {0, 0, 255},
                                                                           {255, 255, 0},
                                                                           {255, 0, 255},
                                                                           {0, 255, 255},
                                                                           {128, 0, 255},
                                                                           {255, 128, 0},
                                                                           {0, 128, 255},
                                                                           {128, 255, 0},
                                                                           {255, 0, 128},
                                                                           {0, 255, 128}}};

inline std::string ColourName(int c) {
  if (c < 0)
    return "no colour";
  char name[16];
  snprintf(name, sizeof name, "0x%02X%02X%02X", kColours[c][0], kColours[c][1], kColours[c][2]);
  return name;
}

// Whether `pixel` is clip colour `c` (within 8 per channel).
inline bool IsColour(const std::vector<int>& pixel, int c) {
  return std::abs(pixel[0] - kColours[c][0]) <= 8 && std::abs(pixel[1] - kColours[c][1]) <= 8 &&
         std::abs(pixel[2] - kColours[c][2]) <= 8;
}

// The clip colour of the root pixel at `x`, `y` of `shot` (inside it), as IsColour tells it, or -1.
// The clip's channels are 0, 128 or 255, so each channel's byte names one of those levels or none,
// and the three levels name the colour: two lookups in place of a comparison with every colour,
// for each pixel of a window that a test looks at many times a second.
inline int ColourAt(const Screenshot& shot, int x, int y) {
  static const auto kLevelOf = [] {
    std::array<int8_t, 256> levels;
    levels.fill(-1);
    for (int v = 0; v < 256; ++v) {
      if (v <= 8)
        levels[v] = 0;
      else if (std::abs(v - 128) <= 8)
        levels[v] = 1;
      else if (v >= 255 - 8)
        levels[v] = 2;
    }
    return levels;
  }();
  static const auto kColourOfLevels = [] {
    std::array<int8_t, 27> colours;
    colours.fill(-1);
    for (int c = 0; c < kColourCount; ++c)
      colours[kLevelOf[kColours[c][0]] * 9 + kLevelOf[kColours[c][1]] * 3 +
              kLevelOf[kColours[c][2]]] = int8_t(c);
    return colours;
  }();
  // Through plain pointers: the sanitizer build calls each container access as a function.
  const int8_t* levelOf = kLevelOf.data();
  const size_t at = static_cast<size_t>(y - shot.top) * shot.width + (x - shot.left);
  const unsigned char* pixel = shot.rgb.data() + at * 3;
  const int r = levelOf[pixel[0]], g = levelOf[pixel[1]], b = levelOf[pixel[2]];
  return r < 0 || g < 0 || b < 0 ? -1 : kColourOfLevels.data()[r * 9 + g * 3 + b];
}

// The clip, H.264 and AAC, in the test's folder under `name` (its extension picks the container;
// ".mpg" makes an MPEG program stream of MPEG-2 video and MPEG audio layer 2 sound), each colour
// `secondsEach` seconds long; with `keyFrameEvery` a key frame every so many frames (else
// ffmpeg's default).
inline std::string MakeColourClip(const std::string& name = "clip.mp4",
                                  int secondsEach = 1,
                                  const std::string& size = "160x120",
                                  int keyFrameEvery = 0) {
  const std::string each = std::to_string(secondsEach);
  std::string graph;
  for (int i = 0; i < kColourCount; ++i)
    graph += "color=c=" + ColourName(i) + ":s=" + size + ":r=25:d=" + each + "[c" +
             std::to_string(i) + "];";
  for (int i = 0; i < kColourCount; ++i)
    graph += "[c" + std::to_string(i) + "]";
  graph += "concat=n=" + std::to_string(kColourCount) + ":v=1:a=0,format=yuv420p[v]";
  const std::string clip = TempPath(name);
  std::vector<std::string> args = {
      "-filter_complex",
      graph,
      "-f",
      "lavfi",
      "-i",
      "sine=frequency=1000:duration=" + std::to_string(kColourCount * secondsEach),
      "-map",
      "[v]",
      "-map",
      "0:a",
      "-shortest"};
  const bool programStream = name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0;
  if (programStream)
    args.insert(args.end(), {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg"});
  else
    args.insert(args.end(), {"-c:v", "libx264", "-c:a", "aac"});
  if (keyFrameEvery > 0)
    args.insert(args.end(), {"-g", std::to_string(keyFrameEvery)});
  args.push_back(clip);
  EXPECT_TRUE(RunFfmpeg(args));
  return clip;
}

// The player's Go to End button.
inline constexpr int kGoToEndButtonId = 1063;

// Places from the top-left corner of the program's X window (which holds the menu strip above
// the frame): the first two list rows and the Play, Stop and Go to End buttons.
struct Places {
  gfx::Point firstRow;
  gfx::Point secondRow;
  gfx::Point notes;  // on the notes pane's first line
  gfx::Point play;
  gfx::Point stop;
  gfx::Point toEnd;  // the player's Go to End button
  // Two thirds along the position slider, and one third.
  gfx::Point sliderLate;
  gfx::Point sliderEarly;
  double charWidth = 0;  // pixels
};

// Measured on a main window of this process laid out by the same code at the program's size.
inline Places MeasurePlaces(const WindowGeometry& program) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const double strip = appkit::X11MenuBar::kHeightPt * s;
  const MeasuringHome measuringHome;
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  appkit::Window& native = *dialog.window;
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  LWindow::SetFrameFullScreenAware(&dialog, program.width - (frame.Width() - content.Width()),
                                   program.height - strip - (frame.Height() - content.Height()),
                                   false);
  EXPECT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }))
      << "the measuring main window drawn";
  EXPECT_TRUE(WaitForServerToCatchUp()) << "the measuring main window shown at its size";
  const gfx::Rect frameNow = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  Places places;
  places.charWidth = dialog.charWidthPixels;
  auto fromCorner = [&](gfx::Point root) {
    return gfx::Point{root.x - frameNow.X(), root.y - frameNow.Y() + strip};
  };
  appkit::View* play = GetControlView(&dialog, main_controls::kPlay);
  EXPECT_NE(nullptr, play);
  if (play)
    places.play = fromCorner(RootCentreOfViewRect(&native, play, play->Bounds()));
  appkit::View* stop = GetControlView(&dialog, main_controls::kStop);
  EXPECT_NE(nullptr, stop);
  if (stop)
    places.stop = fromCorner(RootCentreOfViewRect(&native, stop, stop->Bounds()));
  if (appkit::View* toEnd = GetControlView(&dialog, kGoToEndButtonId))
    places.toEnd = fromCorner(RootCentreOfViewRect(&native, toEnd, toEnd->Bounds()));
  if (appkit::View* slider = GetControlView(&dialog, main_controls::kPositionSlider)) {
    const gfx::Rect bounds = slider->Bounds();
    const double y = bounds.Y() + bounds.Height() / 2;
    places.sliderLate = fromCorner(RootCentreOfViewRect(
        &native, slider, gfx::Rect(bounds.X() + bounds.Width() * 2 / 3, y, 0, 0)));
    places.sliderEarly = fromCorner(
        RootCentreOfViewRect(&native, slider, gfx::Rect(bounds.X() + bounds.Width() / 3, y, 0, 0)));
  }
  LCocoaListViewImpl* list = GetListViewOfControl(&dialog, main_controls::kList);
  EXPECT_NE(nullptr, list);
  if (list) {
    places.firstRow =
        fromCorner(RootPixelOfViewPoint(&native, list, gfx::Point{60, list->RowHeight() / 2}));
    places.secondRow =
        fromCorner(RootPixelOfViewPoint(&native, list, gfx::Point{60, list->RowHeight() * 3 / 2}));
  }
  if (appkit::View* notes = GetControlView(&dialog, main_controls::kNotes))
    places.notes = fromCorner(RootPixelOfViewPoint(&native, notes, gfx::Point{30, 8}));
  return places;
}

// The key file of the dictation record made from `source`; empty when there is none yet.
inline std::string RecordKeyFileOf(const std::string& source) {
  const std::vector<std::string> found = KeyFilesHolding(source);
  return found.empty() ? "" : found[0];
}

// Whether the dictation record made from `source` has `needle` in its key file.
inline bool RecordOf(const std::string& source, const char* needle) {
  const std::string dat = RecordKeyFileOf(source);
  return !dat.empty() && ReadFileText(dat).find(needle) != std::string::npos;
}

// The clip colour covering most pixels of the window at `program` in `shot`, and how many; -1
// when none covers 400.
inline int ColourIn(const Screenshot& shot, const WindowGeometry& program, int* pixels) {
  // The bytes are read in place: a screen's worth of pixels one by one is slow under the
  // sanitizers, and the picture moves on meanwhile.
  std::array<int, kColourCount> counts{};
  const int top = std::max(program.y, shot.top);
  const int bottom = std::min(program.y + program.height, shot.top + shot.height);
  const int left = std::max(program.x, shot.left);
  const int right = std::min(program.x + program.width, shot.left + shot.width);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const int c = ColourAt(shot, x, y);
      if (c >= 0)
        ++counts.data()[c];
    }
  }
  int best = -1;
  for (int c = 0; c < kColourCount; ++c)
    if (counts[c] >= 400 && (best < 0 || counts[c] > counts[best]))
      best = c;
  *pixels = best < 0 ? 0 : counts[best];
  return best;
}

// The same on a screenshot taken now.
inline int ShownColour(const WindowGeometry& program, int* pixels) {
  Screenshot shot;
  for (int attempt = 0; attempt < 5 && shot.Empty(); ++attempt)
    shot = TakeScreenshotOf(program);
  return ColourIn(shot, program, pixels);
}

}  // namespace tarvel::test
