#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

// The window's headers name members that Xlib.h defines as macros (DestroyNotify): they come
// before the back end's.
#include "audio/effects/sine_source_for_testing.h"
#include "gui/keys/key_to_command_map.h"
#include "image/format/pixel_formats.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"
#include "video/filters/frame_sources_for_testing.h"
#include "video/windows/video_preview.h"
// (the back end's after them)
#include "platform/x11/x11_presenter.h"
// (Xutil.h needs Xlib.h first)
#include <X11/Xutil.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Every frame one green: BGRA bytes 40, 200, 60.
void PaintGreen(LImageBuffer& image, int /*index*/) {
  LRowIterator rows = image.GetMainPlaneRows(0);
  const LImageFormat& format = image.GetFormat();
  for (int y = 0; y < format.height; ++y) {
    uint8_t* row = rows.first + uint64_t(y) * rows.stride;
    for (int x = 0; x < format.width; ++x) {
      row[4 * x + 0] = 40;
      row[4 * x + 1] = 200;
      row[4 * x + 2] = 60;
      row[4 * x + 3] = 255;
    }
  }
}

// A pixel of an X window as 0xRRGGBB; 0 when it cannot be read.
unsigned long PixelOf(Display* display, ::Window xid, int x, int y) {
  XImage* image = XGetImage(display, xid, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel & 0xffffff;
}

// The window opens playing a video with sound from the middle (as the main window opens it): the
// window shows the picture in its middle, over its own background at the edges. (The picture comes
// from the player's thread, so the window's very first drawing may precede it on a loaded machine.)
TEST(X11VideoPreviewWindowTest, TheWindowShowsThePictureItOpensPlaying) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", tarvel::test::TempPath("heard.wav").c_str(), 1);
  LVideoPreview preview(LVideoSource::Make<tarvel::test::SyntheticFrames>(kImageFormatBgra32, 320,
                                                                          240, 250, &PaintGreen),
                        LSoundSource::Adopt(new SineSource(44100, 2, 440, 441000)), "preview");
  ASSERT_EQ(10000, preview.AttachSources());
  preview.CreatePreviewWindow(nullptr, LVideoPreview::kSettingsSection, 105, 45, 105, 11);
  preview.position = 4000;
  preview.UpdatePlayer();

  appkit::X11Presenter& x11 = *appkit::X11Presenter::Shared();
  Display* display = x11.Connection().XDisplay();
  XWindowAttributes attributes{};
  auto viewable = [&] {
    const ::Window xid = x11.XWindowOf(*preview.window);
    return xid && XGetWindowAttributes(display, xid, &attributes) &&
           attributes.map_state == IsViewable;
  };
  ASSERT_TRUE(tarvel::test::RunLoopUntil(viewable)) << "awaited: the window mapped";
  const ::Window xid = x11.XWindowOf(*preview.window);
  unsigned long corner = 0, middle = 0;
  EXPECT_TRUE(tarvel::test::RunLoopUntil([&] {
    middle = PixelOf(display, xid, attributes.width / 2, attributes.height / 3);
    corner = PixelOf(display, xid, 2, attributes.height - 3);
    return middle == 0x3cc828u && corner != 0;
  })) << "awaited: the green picture in the middle, the window's background at the bottom corner; "
      << std::hex << "middle " << middle << ", corner " << corner;
  EXPECT_NE(0x3cc828u, corner) << "the bottom corner is the window's, not the picture's";
  EXPECT_TRUE(preview.IsRunning());
  preview.Destroy();
}

// Keys typed on the server reach the window: Space pauses and plays through the key table,
// Alt+Return (Option-Return) goes full screen; Esc leaves it where it was.
TEST(X11VideoPreviewWindowTest, TypedKeysPauseAndGoFullScreen) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const LKeyToCommandMap keys[] = {
      {{' '}, LVideoPreview::kPlayPauseCommand},
      {{VirtualKeyCode(appkit::kKeyReturn) | kKeyOptionBit}, LVideoPreview::kFullScreenCommand},
  };
  LVideoPreview preview(LVideoSource::Make<tarvel::test::SyntheticFrames>(kImageFormatBgra32, 320,
                                                                          240, 2500, &PaintGreen),
                        LSoundSource(), "preview");
  preview.SetKeyTable(keys, std::size(keys));
  ASSERT_EQ(100000, preview.AttachSources());
  preview.CreatePreviewWindow(nullptr, LVideoPreview::kSettingsSection, 105, 45, 105, 11);
  ASSERT_TRUE(RunLoopUntil([] { return appkit::X11Presenter::Shared()->HoldsFocus(); }));
  ASSERT_TRUE(preview.IsRunning());
  const gfx::Rect before = preview.window->Frame();

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return !preview.IsRunning(); })) << "Space pauses";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return preview.IsRunning(); })) << "Space plays again";

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "alt+Return"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] {
    return preview.FullScreenRequested() &&
           preview.window->Frame() == preview.window->GetScreen()->Frame();
  })) << "Alt+Return covers the screen";
  // Leaving it by the window's own Esc (the key handler's path is tested headless): a typed Esc
  // does not always reach the window once it covers the screen under Xvfb.
  EXPECT_TRUE(preview.OnKeyDown(LKey{kKeyEscape}));
  EXPECT_TRUE(RunLoopUntil([&] {
    return !preview.FullScreenRequested() && preview.window->Frame() == before;
  })) << "Esc puts the window back";
  EXPECT_TRUE(preview.IsRunning()) << "full screen leaves playback alone";
  preview.Destroy();
}

// A real press on the back button steps back every 100 ms until it is released; the release
// makes one more step and playback goes on from there.
TEST(X11VideoPreviewWindowTest, HoldingTheBackButtonStepsBackUntilReleased) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LVideoPreview preview(LVideoSource::Make<tarvel::test::SyntheticFrames>(kImageFormatBgra32, 320,
                                                                          240, 2500, &PaintGreen),
                        LSoundSource(), "preview");
  ASSERT_EQ(100000, preview.AttachSources());
  preview.CreatePreviewWindow(nullptr, LVideoPreview::kSettingsSection, 105, 45, 105, 11);
  // The window's own X window, made at the presenter's next sync: the focus alone may still be
  // an earlier test's window's in this process.
  appkit::X11Presenter& x11 = *appkit::X11Presenter::Shared();
  ::Window xid = 0;
  ASSERT_TRUE(RunLoopUntil([&] {
    xid = x11.XWindowOf(*preview.window);
    return xid != 0 && x11.HoldsFocus();
  })) << "the preview's X window made and focused: "
      << tarvel::test::KeyboardFocusReport();
  // The press goes to the root pixel that the window's frame gives: the server must show the
  // window there, drawn (its first drawing fills the bottom corner, black before).
  Display* display = x11.Connection().XDisplay();
  const gfx::Point place = x11.Screens().RootPixelsFromScreenRect(preview.window->Frame()).origin;
  int x = -1, y = -1;
  XWindowAttributes attributes{};
  ASSERT_TRUE(RunLoopUntil([&] {
    ::Window child;
    return XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child) &&
           x == place.x && y == place.y && XGetWindowAttributes(display, xid, &attributes) &&
           PixelOf(display, xid, 2, attributes.height - 3) != 0;
  })) << "the window drawn at "
      << place.x << "," << place.y << "; the server has it at " << x << "," << y;
  preview.position = 50000;
  preview.UpdatePlayer();
  appkit::View* back = preview.GetControlView(LVideoPreview::kBackButtonId);
  ASSERT_NE(nullptr, back);
  const gfx::Point at =
      tarvel::test::RootCentreOfViewRect(preview.window.get(), back, back->Bounds());
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(static_cast<int>(at.x)),
                           std::to_string(static_cast<int>(at.y))})
                   .exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousedown", "1"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return preview.position <= 50000 - 3 * 400; }))
      << "the hold steps on: " << preview.position;
  EXPECT_FALSE(preview.IsRunning()) << "the hold pauses";
  ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return preview.IsRunning(); })) << "playing again after it";
  const int64_t released = preview.position;
  // Playback runs on for longer than four of the hold's 100-ms steps; a step after the release
  // would take the position back behind it.
  int64_t lowest = released;
  EXPECT_TRUE(RunLoopUntil([&] {
    lowest = std::min(lowest, preview.position);
    return preview.position >= released + 400;
  })) << "playback runs on from the release at "
      << released << ": " << preview.position;
  EXPECT_GE(lowest, released) << "the hold's timer ended with the release";
  EXPECT_GT(released, 0);
  preview.Destroy();
}

}  // namespace
