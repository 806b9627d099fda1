/*
 * Drives the preview over 25 synthetic frames and checks its position, play state, controls and
 * window after commands, keys and player reports. The base fixture works without a window; the
 * derived one opens it on a headless screen. Sources are attached first, then input goes in, the
 * run loop is run until idle, and the preview's public state is read. Timers follow a virtual
 * clock that moves when a test advances it, while the player's thread is polled in real time.
 */
#include "video/windows/video_preview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>

#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/keys/key_to_command_map.h"
#include "image/format/pixel_formats.h"
#include "platform/appkit/application.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::SyntheticFrames;

// 25 frames of 40 ms: a second of video.
constexpr int kFrames = 25;
// 25 x 40 = 1000 ms, the end position the tests below clamp to.
constexpr int64_t kLengthMs = kFrames * 40;

// Arrow keys are given by virtual key code, Space by its character.
const LKey kLeft{VirtualKeyCode(appkit::kKeyLeftArrow)};
const LKey kRight{VirtualKeyCode(appkit::kKeyRightArrow)};
const LKey kSpace{' '};

// A player key table as the window's creator hands it.
const LKeyToCommandMap kKeys[] = {
    {kSpace, LVideoPreview::kPlayPauseCommand},
    {kLeft, LVideoPreview::kBackButtonId},
    {kRight, LVideoPreview::kForwardButtonId},
    {{VirtualKeyCode(appkit::kKeyHome)}, LVideoPreview::kStartButtonId},
    {{VirtualKeyCode(appkit::kKeyEnd)}, LVideoPreview::kEndButtonId},
    {{VirtualKeyCode(appkit::kKeyReturn) | kKeyOptionBit}, LVideoPreview::kFullScreenCommand},
};

// Tests of the preview's logic without a window. They set the position themselves and call the
// report methods directly in the player's place.
class VideoPreviewTest : public ::testing::Test {
 protected:
  // The clock stands still, so a started player stays on its first frame.
  void SetUp() override { clock_ = runloop::Main().UseVirtualClockForTesting(1000); }
  // Restored here by hand, so that a derived fixture can close its window first, while the clock
  // still stands.
  void TearDown() override { clock_.Restore(); }

  // The null last argument means that no callback counts the frames read, unlike the source of the
  // window tests.
  static LVideoSource Frames() {
    return LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 8, 6, kFrames, nullptr);
  }

  // A preview over the second of frames, stopped at `ms`.
  static void OpenAt(LVideoPreview& preview, int64_t ms) {
    // AttachSources returns the length and has to come before the move, since positions are held
    // within it. A failed ASSERT here leaves just this helper, not the test that called it.
    ASSERT_EQ(kLengthMs, preview.AttachSources());
    preview.position = ms;
    preview.UpdatePlayer();
  }
  // Waits in real time, within a generous bound, until the player's thread plays from the frame
  // shown at `ms` (the frame of 40 ms that covers it: a move there hands out that frame, at its own
  // time) or within 100 ms after it (it may already have read on by a frame or two).
  static bool PlaysFrom(LVideoPreview& preview, int64_t ms) {
    // Integer division rounds down to the frame's start: 500 / 40 * 40 = 480, so for 500 ms
    // positions from 480 to 599 are accepted.
    const int64_t shownFrameMs = ms / 40 * 40;
    // 2500 rounds of 2 ms give the thread at least five seconds before the check fails.
    for (int i = 0; i < 2500; ++i) {
      const int64_t at = preview.Player().GetPosition();
      if (at >= shownFrameMs && at < ms + 100)
        return true;
      // A real sleep: it gives the player's thread time to run and leaves the virtual clock alone.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Moves the stopped clock on and runs what became due.
  static void Advance(int64_t ms) {
    // The clock has to move first: RunUntilIdle then finds the timers that became due.
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }

  ScopedRestore clock_;
};

// A press pauses and leaves the first step to a timer, further steps follow at 100 ms, and the
// release steps once more and lets playback resume from the run loop. The click that the button
// sends after its release must not add a step.
TEST_F(VideoPreviewTest, AHeldButtonStepsEveryTenthOfASecondAndPlayingResumesOnRelease) {
  struct Case {
    const char* name;
    int64_t from;
    bool playing;
    uint32_t press, release, click;
    // Steps are 400 ms and clamp at both ends. Back from 900: 500, then 100 and 0. Forward from
    // 80: 480, then 880 and 1000.
    int64_t afterFirstStep, afterTwoRepeats, afterRelease;
  };
  const Case cases[] = {
      {"back while stopped runs into the start", 900, false, LVideoPreview::kBackPressed,
       LVideoPreview::kBackReleased, LVideoPreview::kBackButtonId, 500, 0, 0},
      {"forward while stopped runs into the end", 80, false, LVideoPreview::kForwardPressed,
       LVideoPreview::kForwardReleased, LVideoPreview::kForwardButtonId, 480, kLengthMs, kLengthMs},
      {"back while playing", 900, true, LVideoPreview::kBackPressed, LVideoPreview::kBackReleased,
       LVideoPreview::kBackButtonId, 500, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoPreview preview(Frames(), LSoundSource(), "clip");
    OpenAt(preview, c.from);
    if (c.playing) {
      preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
      ASSERT_TRUE(preview.IsRunning());
    }
    preview.SendPreviewCommand(c.press);
    EXPECT_FALSE(preview.IsRunning()) << "a hold pauses";
    EXPECT_EQ(c.from, preview.position) << "the first step waits for the timer";
    // The first step is due at once, so it runs without the clock moving.
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(c.afterFirstStep, preview.position);
    // 99 ms and then 1 ms test the interval's exact edge: nothing a millisecond early, a step at
    // 100.
    Advance(99);
    EXPECT_EQ(c.afterFirstStep, preview.position) << "the next step comes after 100 ms";
    Advance(1);
    Advance(100);
    EXPECT_EQ(c.afterTwoRepeats, preview.position);
    // Time for five more steps, none of which may carry the position past the end it has reached.
    Advance(500);
    EXPECT_EQ(c.afterTwoRepeats, preview.position) << "the hold stops at either end";
    preview.SendPreviewCommand(c.release);
    // The button's own click follows its release: no further step.
    preview.SendPreviewCommand(c.click);
    // The release's own step has no room left here, so the position stays at the end that was
    // reached.
    EXPECT_EQ(c.afterRelease, preview.position);
    EXPECT_FALSE(preview.IsRunning());
    // Playback is taken up again from the run loop, not inside the release, which is why the check
    // before this line still finds the preview stopped.
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(c.playing, preview.IsRunning()) << "playback resumes after the hold";
    // Ten intervals pass; a timer left over from the hold would move the position.
    Advance(1000);
    EXPECT_EQ(c.afterRelease, preview.position) << "the hold's timers ended";
  }

  // A short press in the middle while playing: the step of the press, the step of the release,
  // no step for the click that the button sends after its release, then playing from there.
  LVideoPreview preview(Frames(), LSoundSource(), "clip");
  // 100 + 400 for the press + 400 for the release = 900. If the click counted too, the position
  // would be clamped to 1000.
  OpenAt(preview, 100);
  preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
  preview.SendPreviewCommand(LVideoPreview::kForwardPressed);
  runloop::Main().RunUntilIdle();
  preview.SendPreviewCommand(LVideoPreview::kForwardReleased);
  preview.SendPreviewCommand(LVideoPreview::kForwardButtonId);
  EXPECT_EQ(900, preview.position);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(preview.IsRunning());
  EXPECT_TRUE(PlaysFrom(preview, 900)) << preview.Player().GetPosition();
  // 900 - 400 = 500: one click is swallowed after a release, not those that follow.
  preview.SendPreviewCommand(LVideoPreview::kBackButtonId);
  EXPECT_EQ(500, preview.position) << "a later click steps again";
}

// An arrow key works as a held button: the first key down starts the hold, and the hold's timer
// sets the pace from there.
TEST_F(VideoPreviewTest, ArrowKeysHoldAndAVideoWithoutLengthTakesNoKeys) {
  LVideoPreview preview(Frames(), LSoundSource(), "clip");
  preview.SetKeyTable(kKeys, std::size(kKeys));
  OpenAt(preview, 900);
  EXPECT_TRUE(preview.OnKeyDown(kLeft));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(500, preview.position);
  // The key's own repeats leave the pace to the hold.
  EXPECT_TRUE(preview.OnKeyDown(kLeft));
  runloop::Main().RunUntilIdle();
  // The repeated key down was taken, as its return value shows, but it added no step of its own.
  EXPECT_EQ(500, preview.position);
  Advance(100);
  EXPECT_EQ(100, preview.position);
  EXPECT_TRUE(preview.OnKeyUp(kLeft));
  // The release steps from 100 by 400, which is clamped to 0.
  EXPECT_EQ(0, preview.position) << "the release makes one more step";
  runloop::Main().RunUntilIdle();
  // A key missing from the table is reported as not taken.
  EXPECT_FALSE(preview.OnKeyDown(LKey{'Q'}));

  // Empty sources give a length of 0. The key table is the same as above, so the refusal comes
  // from the length and not from a missing entry.
  LVideoPreview broken(LVideoSource(), LSoundSource(), "broken");
  broken.SetKeyTable(kKeys, std::size(kKeys));
  broken.AttachSources();
  EXPECT_FALSE(broken.OnKeyDown(kLeft)) << "a video without length takes no arrow keys";
  EXPECT_FALSE(broken.OnKeyDown(kSpace));
}

// The bar and the furthest position follow the player's reports, but differ on a move back: the
// bar goes back and the furthest position keeps its maximum.
TEST_F(VideoPreviewTest, ThePositionBarAndIndicatorFollowThePlayerAndTheBarSeeks) {
  LVideoPreview preview(Frames(), LSoundSource(), "clip");
  OpenAt(preview, 0);
  // The bar has a length of its own beside the preview's. This test makes no window, so it sets
  // that length by hand.
  preview.PositionBar().length = kLengthMs;
  preview.OnPositionChanged(0, 0);
  preview.OnPositionChanged(640, 0);
  EXPECT_EQ(640, preview.PositionBar().position);
  EXPECT_EQ(640, preview.FurthestPosition());
  // 640 - 400 = 240. The report of 600 was sent before this step and has to be dropped, or the bar
  // would jump forward again; 280 fits the new position and is accepted.
  preview.SendPreviewCommand(LVideoPreview::kBackButtonId);
  preview.OnPositionChanged(600, 0);  // stale: on its way before the step
  preview.OnPositionChanged(280, 0);
  EXPECT_EQ(280, preview.PositionBar().position);
  EXPECT_EQ(640, preview.FurthestPosition()) << "the furthest position stays";
  preview.OnPlaybackFinished(0);
  EXPECT_EQ(kLengthMs, preview.PositionBar().position);
  EXPECT_EQ(kLengthMs, preview.FurthestPosition());

  // A step back from the end that the player answers with its end once more goes back further.
  preview.SendPreviewCommand(LVideoPreview::kBackButtonId);
  // 1000 - 400 = 600. The second report of the end then takes off another 1200, which would give
  // -600 and is clamped to 0.
  EXPECT_EQ(kLengthMs - 400, preview.position);
  preview.OnPlaybackFinished(0);
  EXPECT_EQ(0, preview.position) << "1200 ms further back, not below the start";
  EXPECT_EQ(0, preview.PositionBar().position);

  // A click on the bar moves the player there.
  preview.PositionBar().position = 320;
  // The bar's position is set first, as a drag would leave it, and the notification carries the
  // control's id. 320 is 8 x 40, the start of a frame, so the player's position can be compared
  // exactly.
  preview.OnUserPositionChange(LVideoPreview::kPositionBarId);
  EXPECT_EQ(320, preview.position);
  EXPECT_EQ(320, preview.Player().GetPosition());
}

// The window itself, on the headless screen.
class VideoPreviewWindowTest : public VideoPreviewTest {
 protected:
  // The base comes first, so that the clock stands before there is a window. The key table is set
  // before the window is made, whose tooltips and menu are expected to show its keys.
  void SetUp() override {
    VideoPreviewTest::SetUp();
    preview_.SetKeyTable(kKeys, std::size(kKeys));
  }
  // The window is destroyed before the base puts the real clock back. A test may have closed it
  // already, hence the check.
  void TearDown() override {
    if (preview_.GetView())
      preview_.Destroy();
    VideoPreviewTest::TearDown();
  }
  // Attaches the sources, makes the window and runs what that queued. Once the loop is idle the
  // preview is playing, which tests of the paused state have to undo themselves.
  void Open() {
    ASSERT_EQ(kLengthMs, preview_.AttachSources());
    preview_.CreatePreviewWindow(nullptr, LVideoPreview::kSettingsSection, 105, 45, 105, 11);
    ASSERT_NE(nullptr, preview_.window);
    runloop::Main().RunUntilIdle();
  }
  // A setting that was never written reads as an empty string, so it cannot be mistaken for mode
  // "0".
  static std::string Setting(const char* name) {
    char value[SettingsRegistry::kValueSize] = {};
    SettingsRegistry::GetUserString(LVideoPreview::kSettingsSection, name, "", value);
    return value;
  }
  // Selects the list item by its reference value, then sends the command that belongs to a choice
  // from the list.
  void ChooseMode(int mode) {
    SelectPullDownItemRef(&preview_, LVideoPreview::kModeListId, &mode);
    preview_.SendPreviewCommand(LVideoPreview::kModeCommand);
  }
  gfx::Rect Frame() const { return preview_.window->Frame(); }
  // The area that fit to screen fills. Full screen is compared with the screen's whole frame
  // instead.
  static gfx::Rect Visible() { return appkit::Screen::Main()->VisibleFrame(); }
  appkit::View* Control(int id) { return GetControlView(&preview_, id); }

  // Counts the frames read from the source.
  static void CountFrame(LImageBuffer& /*image*/, int /*index*/) { ++framesRead; }
  // Static because the source is handed a plain function. It is never reset, so a test compares it
  // with a value it saved earlier.
  static inline int framesRead = 0;

  // A 320 x 240 picture.
  LVideoPreview preview_{
      LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 320, 240, kFrames, CountFrame),
      LSoundSource(), "clip"};
};

// The first key down sends the table's command; a repeat is taken, so it goes no further, but
// sends nothing. Otherwise a held Space would switch between play and pause.
TEST_F(VideoPreviewWindowTest, TheKeyTableSendsItsCommandsAndTooltipsAndMenuShowTheKeys) {
  Open();
  ASSERT_TRUE(preview_.IsRunning());
  EXPECT_TRUE(preview_.OnKeyDown(kSpace));
  EXPECT_FALSE(preview_.IsRunning()) << "Space pauses through the key table";
  EXPECT_TRUE(preview_.OnKeyRepeat(kSpace));
  EXPECT_FALSE(preview_.IsRunning()) << "a held Space does not play on with its repeats";
  // The table's entry combines the Return key's code with the Option bit, and the key sent here
  // has to carry both to match it.
  EXPECT_TRUE(preview_.OnKeyRepeat(LKey{VirtualKeyCode(appkit::kKeyReturn) | kKeyOptionBit}));
  EXPECT_FALSE(preview_.FullScreenRequested()) << "nor does a held Alt+Return";
  EXPECT_EQ("Move back in the recorded video (Left)",
            Control(LVideoPreview::kBackButtonId)->ToolTip());
  EXPECT_EQ("Play/Pause the recorded video (Space)",
            Control(LVideoPreview::kPlayPauseCommand)->ToolTip());
  const appkit::Menu* menu = preview_.ContextMenu().menu.get();
  ASSERT_NE(nullptr, menu);
  std::vector<std::string> titles;
  for (const auto& item : menu->Items())
    titles.push_back(item->IsSeparatorItem() ? "-" : item->Title());
  EXPECT_EQ(
      (std::vector<std::string>{
          "Toggle Full Screen", "-", "Play/pause", "-", "Move back in the recorded video",
          "Move forward in the recorded video", "-", "Go to start of video", "Go to end of video"}),
      titles);
  // Space appears in the menu as the item's key equivalent, a single blank.
  EXPECT_EQ(" ", menu->ItemWithTag(LVideoPreview::kPlayPauseCommand)->KeyEquivalent());
}

// Each zoom halves or doubles the visible span: 1000, 500, 250, then 500 again. The tolerance of 2
// ms leaves room for rounding, while the full view has to match the length exactly.
TEST_F(VideoPreviewWindowTest, ThePositionBarsMenuZoomsInOutAndFull) {
  Open();
  const VideoTimeline& bar = preview_.PositionBar();
  ASSERT_EQ(kLengthMs, bar.viewSpan);
  preview_.SendPreviewCommand(LVideoPreview::kZoomIn);
  EXPECT_NEAR(kLengthMs / 2, bar.viewSpan, 2);
  preview_.SendPreviewCommand(LVideoPreview::kZoomIn);
  EXPECT_NEAR(kLengthMs / 4, bar.viewSpan, 2);
  preview_.SendPreviewCommand(LVideoPreview::kZoomOut);
  EXPECT_NEAR(kLengthMs / 2, bar.viewSpan, 2);
  preview_.SendPreviewCommand(LVideoPreview::kZoomFull);
  EXPECT_EQ(0, bar.viewStart);
  EXPECT_EQ(kLengthMs, bar.viewEnd);
}

TEST_F(VideoPreviewWindowTest, PreviewModesFitTheWindowAndAUserResizeChoosesFitToWindow) {
  // Stored before the window is made, because the mode is taken from the settings then. The checks
  // below show the stored values: "2" is actual size, "1" fit to screen and "0" fit to window.
  SettingsRegistry::SetUserString(LVideoPreview::kSettingsSection, "PreviewMode", "2");
  Open();
  // Actual size: the picture at its own height, the window at least 105 characters wide.
  EXPECT_EQ(LVideoPreview::kActualSize, preview_.Mode());
  EXPECT_NEAR(240, Control(LVideoPreview::kVideoId)->Frame().Height(), 1);
  // 105 is the character width that Open passes to CreatePreviewWindow. One point is allowed for
  // rounding.
  EXPECT_GE(Frame().Width(), 105 * preview_.charWidthPoints - 1);
  // The height is stored as a whole number, with its fraction cut off.
  EXPECT_EQ(std::to_string(static_cast<int>(Frame().Height())), Setting("Height"));
  EXPECT_EQ("2", Setting("PreviewMode")) << "a resize by the window keeps the mode";

  ChooseMode(LVideoPreview::kFitToScreen);
  EXPECT_EQ(Visible(), Frame());
  EXPECT_EQ("1", Setting("PreviewMode"));

  // A resize by the user gives up the chosen mode, while the window's own resizes above left it as
  // it was.
  preview_.window->UserResize(gfx::Size(700, 500));
  EXPECT_EQ(LVideoPreview::kFitToWindow, preview_.Mode());
  EXPECT_EQ("0", Setting("PreviewMode"));
  EXPECT_EQ(0, GetPullDownSelectionPair(&preview_, LVideoPreview::kModeListId).index);
}

TEST_F(VideoPreviewWindowTest, AVideoLargerThanTheScreenFallsBackToFitToScreen) {
  SettingsRegistry::SetUserString(LVideoPreview::kSettingsSection, "PreviewMode", "2");
  Open();
  auto& answers = appkit::ScriptedAnswers::Get();
  // Earlier tests may have left alerts in the shared list, so the test counts from here instead of
  // from zero.
  const size_t before = answers.Alerts().size();
  // Queued before FitWindow, which shows the alert and needs the answer while it runs. The `true`
  // ticks the box against showing it again, which is what stores "0" in PreviewModeWarning.
  answers.QueueAlertAnswer(appkit::AlertAnswer{0, true, nullptr});
  // The size is passed in directly, so no source of 4000 x 3000 is needed; the attached picture
  // stays 320 x 240.
  preview_.FitWindow(4000, 3000);
  ASSERT_EQ(before + 1, answers.Alerts().size());
  EXPECT_EQ("Video Size Too Large", answers.Alerts().back().messageText);
  EXPECT_EQ("Don't show this again in the future", answers.Alerts().back().suppressionTitle);
  EXPECT_EQ(LVideoPreview::kFitToScreen, preview_.Mode());
  EXPECT_EQ("1", Setting("PreviewMode"));
  EXPECT_EQ("0", Setting("PreviewModeWarning"));
  EXPECT_EQ(Visible(), Frame());

  // Asked not to warn again: the fall-back is silent.
  ChooseMode(LVideoPreview::kActualSize);
  // The mode had fallen back to fit to screen, so it was set to actual size again first; otherwise
  // this call would not reach the size check that warns.
  preview_.FitWindow(4000, 3000);
  EXPECT_EQ(before + 1, answers.Alerts().size());
  EXPECT_EQ(LVideoPreview::kFitToScreen, preview_.Mode());
}

// Covers the way into full screen and back: the window's frame, the hidden controls, the menu
// title and the paused picture all have to return or hold.
TEST_F(VideoPreviewWindowTest, FullScreenShowsOnlyThePictureAndEscapeLeavesIt) {
  Open();
  preview_.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
  ASSERT_FALSE(preview_.IsRunning());
  // Saved after the pause, so that frames read during playback do not count.
  const int read = framesRead;
  const gfx::Rect before = Frame();
  preview_.SendPreviewCommand(LVideoPreview::kFullScreenCommand);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(preview_.FullScreenRequested());
  EXPECT_EQ(appkit::Screen::Main()->Frame(), Frame());
  // The picture's control takes the whole content area, with no room left for the transport.
  EXPECT_EQ(preview_.window->ContentRect().size, Control(LVideoPreview::kVideoId)->Frame().size);
  EXPECT_TRUE(Control(LVideoPreview::kPositionBarId)->IsHidden());
  EXPECT_EQ("Exit Full Screen",
            preview_.ContextMenu().menu->ItemWithTag(LVideoPreview::kFullScreenCommand)->Title());
  EXPECT_TRUE(preview_.OnKeyDown(LKey{kKeyEscape}));
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(preview_.FullScreenRequested());
  // The frame has to come back exactly, so the size from before full screen must be remembered
  // across it.
  EXPECT_EQ(before, Frame());
  EXPECT_FALSE(Control(LVideoPreview::kPositionBarId)->IsHidden());
  // A key that is not taken stays available to whatever handles it next.
  EXPECT_FALSE(preview_.OnKeyDown(LKey{kKeyEscape})) << "Esc outside full screen is not taken";
  EXPECT_EQ(read, framesRead) << "the paused picture is redrawn, not stepped on a frame";
}

// The application coming back shows the window again, in full screen when that was asked for;
// the application going away hides a full-screen window only.
TEST_F(VideoPreviewWindowTest, TheApplicationComingBackShowsTheWindowAsAskedFor) {
  Open();
  appkit::Application& app = appkit::Application::Shared();
  app.Activate();
  // Hidden while the application is active, so the next activation has something to bring back.
  preview_.ShowWindow(false);
  app.Deactivate();
  EXPECT_FALSE(preview_.window->IsVisible());
  app.Activate();
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(preview_.window->IsVisible()) << "shown when the application is active again";

  // The window is not in full screen now, so going to the background must leave it visible.
  app.Deactivate();
  EXPECT_TRUE(preview_.window->IsVisible()) << "a window beside others stays";
  app.Activate();
  preview_.SendPreviewCommand(LVideoPreview::kFullScreenCommand);
  runloop::Main().RunUntilIdle();
  // The full-screen frame has to be in effect before the application goes away, as it decides
  // whether the window is hidden.
  ASSERT_EQ(appkit::Screen::Main()->Frame(), Frame());
  app.Deactivate();
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(preview_.window->IsVisible()) << "a picture covering the screen gives way";
  app.Activate();
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(preview_.window->IsVisible());
  // The full-screen request outlives the hiding, so the window does not return at its earlier
  // size.
  EXPECT_EQ(appkit::Screen::Main()->Frame(), Frame()) << "still covering the screen";
}

// Each case has a fresh preview, so no position or swallowed click carries over from the one
// before.
TEST_F(VideoPreviewTest, TransportButtonsMoveWithinTheVideo) {
  struct Case {
    const char* name;
    int64_t from;
    uint32_t command;
    int64_t to;
  };
  // Steps are 400 ms, clamped to 0 and 1000: 300 - 400 gives 0, 700 - 400 gives 300, and 800 + 400
  // gives 1000.
  const Case cases[] = {
      {"back at 300 ms stops at the start", 300, LVideoPreview::kBackButtonId, 0},
      {"back in the middle steps 400 ms", 700, LVideoPreview::kBackButtonId, 300},
      {"forward in the middle steps 400 ms", 500, LVideoPreview::kForwardButtonId, 900},
      {"forward near the end stops at the end", 800, LVideoPreview::kForwardButtonId, kLengthMs},
      {"forward at the end does nothing", kLengthMs, LVideoPreview::kForwardButtonId, kLengthMs},
      {"start", 600, LVideoPreview::kStartButtonId, 0},
      {"end", 200, LVideoPreview::kEndButtonId, kLengthMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoPreview preview(Frames(), LSoundSource(), "clip");
    OpenAt(preview, c.from);
    preview.SendPreviewCommand(c.command);
    EXPECT_EQ(c.to, preview.position);
    EXPECT_FALSE(preview.IsRunning()) << "a stopped preview stays stopped";
  }
}

// Play resumes where the preview stopped, except at the end, where nothing is left to play and it
// starts from 0 again.
TEST_F(VideoPreviewTest, PlayRestartsAtTheEdgesAndResumesInTheMiddle) {
  struct Case {
    const char* name;
    int64_t from;
    int64_t playsFrom;
  };
  // 480 is 12 x 40, the start of a frame, so the player is expected from that very time on.
  const Case cases[] = {
      {"at the start", 0, 0},
      {"at the end", kLengthMs, 0},
      {"in the middle", 480, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoPreview preview(Frames(), LSoundSource(), "clip");
    OpenAt(preview, c.from);
    preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
    EXPECT_TRUE(preview.IsRunning());
    EXPECT_EQ(c.playsFrom, preview.position);
    // The preview's own position is set as soon as the command returns, but the player's thread
    // takes a while to get there, so it is polled.
    EXPECT_TRUE(PlaysFrom(preview, c.playsFrom)) << preview.Player().GetPosition();
    preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
    EXPECT_FALSE(preview.IsRunning()) << "the second press pauses";
    EXPECT_FALSE(preview.Player().GetVideoSource().HasError()) << "a pause keeps the sources";
  }
}

TEST_F(VideoPreviewTest, PositionReportsFollowThePlayerWithinTheLength) {
  LVideoPreview preview(Frames(), LSoundSource(), "clip");
  OpenAt(preview, 400);
  preview.OnPositionChanged(520, 0);
  EXPECT_EQ(520, preview.position);
  // 1040 lies beyond the length of 1000. The report is dropped as a whole, not clamped, so 520
  // stays until the end is reported.
  preview.OnPositionChanged(kLengthMs + 40, 0);
  EXPECT_EQ(520, preview.position) << "a report beyond the length is ignored";
  preview.OnPlaybackFinished(0);
  EXPECT_EQ(kLengthMs, preview.position);
  // A move to the start ignores the stale report that may still be on its way.
  preview.SendPreviewCommand(LVideoPreview::kStartButtonId);
  // The report of 360 belongs to the time before the move to the start. Taking it would make the
  // position jump away from 0.
  preview.OnPositionChanged(360, 0);
  EXPECT_EQ(0, preview.position);
}

// An empty source has length 0, which turns off seeking and makes the play command do nothing. The
// caption still works, as it comes from the name and not from the source.
TEST_F(VideoPreviewTest, AVideoWithoutLengthCannotBeMovedOrPlayed) {
  LVideoPreview preview(LVideoSource(), LSoundSource(), "broken");
  EXPECT_EQ(0, preview.AttachSources());
  EXPECT_TRUE(preview.NoSeek());
  preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
  EXPECT_FALSE(preview.IsRunning());
  EXPECT_STREQ("broken", preview.Caption());
}

}  // namespace
