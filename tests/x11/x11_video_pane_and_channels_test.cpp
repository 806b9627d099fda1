/*
 * Runs the video pane and the channel display in real windows on an X server and works them with a
 * real pointer. ffmpeg makes a short movie, the pane opens it inside an owner window, and the
 * channel display is shown for the same owner. xdotool then moves and clicks at root pixels worked
 * out from the views' own geometry, and the test runs the event loop until the effect shows in the
 * handler's count or the owner's recorded commands. The steps build on each other: the undock
 * click lands where the hover step left the pointer.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/ffmpeg_video_side.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "app/mainwindow/player/undock_link.h"
#include "core/settings/settings_registry.h"
#include "gui/commands/message_handlers.h"
#include "gui/paint/paint_control_view.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The main window's part of the pane's events: it opens the preview on each undock request.
struct PaneUndockHandler : LInterWinMessageHandler {
  void HandleMessage(uint32_t eventId, uint64_t, uint64_t) override {
    // Events with other ids pass through here uncounted.
    if (eventId == UndockLinkControl::kEventUndock)
      ++undocks;
  }
  int undocks = 0;
};

TEST(X11VideoPaneAndChannelsTest, AChannelClickTellsTheOwnerAndTheIconUndocksTheVideo) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // Dereferenced only after StartX11BackEnd has succeeded; the skip above leaves the test before
  // this.
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  InstallTooltipBubbleTips();
  LCommandHandlerList::Install();
  // Held in a named variable so that it lasts to the end of the test; a temporary would be gone at
  // the semicolon.
  const ScopedRestore feature = UndockLinkControl::SetFeatureForTesting(true);
  const std::string movie = tarvel::test::TempPath("pane.mp4");
  ASSERT_TRUE(tarvel::test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                       "-frames:v", "25", "-c:v", "mpeg4", movie}));

  // The owner: a window with the video pane (control 1016), showing the movie's first frame.
  RecordingWindow owner;
  // Set before the native window is created, so the hook is in place whenever initialisation calls
  // it.
  owner.onInit = [](RecordingWindow& w) {
    LWindow::CreatePaintControlView(&w, DictationPlayer::kVideoPaneId, 10, 10, 400, 300, {});
  };
  owner.CreateNativeWindow(static_cast<int>(640 * s), static_cast<int>(330 * s),
                           appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false,
                           nullptr);
  owner.SetTitle("Dictation player panes");
  ASSERT_TRUE(owner.ShowAsChild(nullptr, 2, true));
  FfmpegVideoSide pane;
  pane.AttachVideoWindow(&owner, DictationPlayer::kVideoPaneId);
  ASSERT_TRUE(pane.OpenPicture(movie.c_str(), nullptr));
  pane.UseOpenedVideo();
  pane.SetDisplayVideo();
  pane.StartDisplay(nullptr);
  PaneUndockHandler handler;
  handler.Register(&owner, 1);

  // The channel display beside the video, for three channels.
  SettingsRegistry::SetUserString(LMCDisp::kPlacementSection, "X", "430");
  SettingsRegistry::SetUserString(LMCDisp::kPlacementSection, "Y", "90");
  // The placement is already stored when the display is made and shown.
  LMCDisp channels;
  channels.Show(&owner, 3);
  // First both windows must have content on this side, then the server must have caught up,
  // because xdotool's pointer meets only what the server has.
  ASSERT_TRUE(RunLoopUntil([&] {
    return !owner.window->DisplayedContent().IsEmpty() &&
           !channels.window->DisplayedContent().IsEmpty();
  }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the windows shown on the server";

  // The root pixel of a point of a view, as two arguments.
  auto root = [&](LMacWindow& window, appkit::View* view, gfx::Point local) {
    const gfx::Rect content =
        presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
    appkit::View* contentView = window.window->ContentView();
    gfx::Point p = view->ConvertPointToView(local, contentView);
    // Root pixels count down from the top, so an unflipped view's y is turned over: with height
    // 330, y 320 becomes 10. This comes before the scaling because both values are still in view
    // units. At scale 2, with the content at root x 100, a point at x 30 gives 160.
    if (!contentView->IsFlipped())
      p.y = contentView->Frame().Height() - p.y;
    return std::vector<std::string>{std::to_string(static_cast<int>(content.X() + p.x * s)),
                                    std::to_string(static_cast<int>(content.Y() + p.y * s))};
  };

  // Pointing at the icon shows the hovered icon and its label: the picture for the notes.
  UndockLinkControl& control = pane.Display();
  // Left, top, right, bottom in pixels, hence the division by the scale below: edges 700 and 740
  // at scale 2 give a middle of 360 view units.
  const int32_t* icon = control.IconRect();
  ASSERT_GT(icon[2], icon[0]);
  appkit::View* paneView = owner.GetControlView(DictationPlayer::kVideoPaneId);
  const std::vector<std::string> iconAt = root(
      owner, paneView, gfx::Point{(icon[0] + icon[2]) / 2.0 / s, (icon[1] + icon[3]) / 2.0 / s});
  // Starting from a fixed place makes the move onto the icon a real motion, wherever the pointer
  // stood before.
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", "200", "200"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", iconAt[0], iconAt[1]}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return control.IsHovered(); }));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the hovered icon shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i53-player.png")})
                   .exitStatus);

  // A click on the icon reaches the preview.
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return handler.undocks == 1; }));

  // A click on the second channel's check box turns it off and tells the owner.
  owner.commands.clear();
  // Ids count up from the first check box, so adding 1 gives the second channel, the same index as
  // rows[1] below.
  appkit::View* box = channels.GetControlView(LMCDisp::kFirstCheckBoxId + 1);
  ASSERT_NE(box, nullptr);
  const gfx::Rect bounds = box->Bounds();
  // Eight units in from the left edge, at mid height, aims at the box itself and not at the middle
  // of the whole control.
  const std::vector<std::string> boxAt =
      root(channels, box, gfx::Point{bounds.X() + 8, bounds.MidY()});
  ASSERT_EQ(
      0,
      RunProgram({"xdotool", "mousemove", "--sync", boxAt[0], boxAt[1], "click", "1"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return !owner.commands.empty(); }));
  // Compares the whole list, so an extra command recorded by now fails too; the clear before the
  // click keeps earlier ones out.
  EXPECT_EQ(owner.commands, std::vector<uint32_t>{LMCDisp::kCommandChannelsChanged});
  EXPECT_EQ(channels.rows[1].on, 0);

  channels.Close();
  // Detached while the owner, whose control it was attached to, still exists.
  control.Detach();
  owner.Destroy();
  LCommandHandlerList::Shared().ClearForTesting();
}

}  // namespace
