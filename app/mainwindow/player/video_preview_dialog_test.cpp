/*
 * Checks how the preview dialog's own logic opens, moves, pauses and closes, with a fake in place
 * of the real window and player. The fake overrides the virtual calls that this logic makes and
 * records their arguments, so that a test can call a dialog method and then read back the
 * commands, positions and window sizes. The first tests drive the dialog directly. The fixture at
 * the end installs a maker, so that the main window creates the fake itself and its transport
 * commands act on it.
 */
#include "app/mainwindow/player/video_preview_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/commands/message_handlers.h"
#include "gui/window/window.h"
#include "platform/appkit/window.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/transport_window_for_testing.h"

namespace {

using namespace tarvel::test;

// A preview window for tests: command 3004 toggles running; it records what the glue asked.
class FakeVideoPreview : public TVVideoPreviewDlg {
 public:
  explicit FakeVideoPreview(std::string caption = "") : caption(std::move(caption)) {}
  void SetOutput(const LSoundPlayDevice& device, LdB<signed char> dB) override {
    deviceNumber = device.deviceNumber;
    volume = dB;
  }
  // Stands in for opening the media: Open takes the returned value as the length that later limits
  // the moves.
  int64_t AttachSources() override { return videoLengthMs; }
  void CreatePreviewWindow(LMacWindow* parent,
                           const char* name,
                           int width,
                           int height,
                           int minimumWidth,
                           int minimumHeight) override {
    created = {width, height, minimumWidth, minimumHeight};
    placementName = name;
    this->parent = parent;
  }
  // The code is also written through `ended`, because the main window destroys the fake on closing
  // and its own fields are gone by then.
  void EndPreviewWindow(uint32_t code) override {
    endCode = code;
    if (ended)
      *ended = code;
  }
  bool IsRunning() const override { return running; }
  // One command both plays and pauses, so a pair of them restores the state and a single one flips
  // it.
  void SendPreviewCommand(uint32_t command) override {
    commands.push_back(command);
    if (command == kPlayPauseCommand)
      running = !running;
  }
  // Stores the position as it is at the moment of the call, which shows whether the dialog changed
  // it before updating the player.
  void UpdatePlayer() override { updates.push_back(position); }

  std::string caption;
  int64_t videoLengthMs = 60000;
  bool running = false;
  // Starts at a value other than the expected device 0, so that the check fails if SetOutput was
  // not called.
  int64_t deviceNumber = -1;
  int volume = 0;
  std::vector<int> created;
  std::string placementName;
  LMacWindow* parent = nullptr;
  uint32_t endCode = 0;
  // Not owned; when set, it must point to something that outlives the fake.
  uint32_t* ended = nullptr;
  std::vector<uint32_t> commands;
  std::vector<int64_t> updates;
};

// A window that keeps the commands it gets with their extra values.
class CommandLogWindow : public LWindow {
 public:
  void OnCommand(uint32_t command, uint64_t extra) override {
    received.push_back({command, extra});
  }
  std::vector<std::pair<uint32_t, uint64_t>> received;
};

TEST(VideoPreviewGlueTest, OpensWithTheSettingsOutputAndItsPlacement) {
  // The setting is stored as text; Open has to turn "-12" into the number that SetOutput receives.
  SettingsRegistry::SetUserString("Settings", "soundoutvolume", "-12");
  CommandLogWindow owner;
  FakeVideoPreview preview;
  preview.Open(&owner, 7000);
  EXPECT_EQ(preview.volume, -12);
  EXPECT_EQ(preview.deviceNumber, 0);
  EXPECT_EQ(preview.length, 60000);
  EXPECT_EQ(preview.placementName, "LVideoPreview");
  EXPECT_EQ(preview.created, (std::vector<int>{105, 45, 105, 11}));
  EXPECT_EQ(preview.parent, &owner);
  EXPECT_EQ(preview.position, 7000);
  // Exactly one update, already at the requested start: opening does not show position 0 first.
  EXPECT_EQ(preview.updates, (std::vector<int64_t>{7000}));
}

// Each row starts at 20000 ms of a 60000 ms video. Moves are limited to that range: by -25000
// would give -5000 and ends at 0, and to 90000 ends at 60000. The end is a special case: a running
// preview goes to 59000, one second short of it, and a stopped one to 60000.
TEST(VideoPreviewGlueTest, MovesPausedOrPausesAroundTheMove) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*move)(TVVideoPreviewDlg&);
    bool running;
    int64_t expectedMs;
    std::vector<uint32_t> commands;
  };
  const std::vector<uint32_t> none;
  // The first command pauses before the move and the second plays on after it.
  const std::vector<uint32_t> around = {3004, 3004};
  const std::vector<uint32_t> pause = {3004};
  const Case cases[] = {
      {"start", [](TVVideoPreviewDlg& p) { p.JumpToStart(); }, false, 0, none},
      {"start running", [](TVVideoPreviewDlg& p) { p.JumpToStart(); }, true, 0, around},
      {"to", [](TVVideoPreviewDlg& p) { p.JumpTo(30000); }, false, 30000, none},
      {"to past the end", [](TVVideoPreviewDlg& p) { p.JumpTo(90000); }, true, 60000, around},
      {"by", [](TVVideoPreviewDlg& p) { p.MoveBy(5000); }, false, 25000, none},
      {"by before the start", [](TVVideoPreviewDlg& p) { p.MoveBy(-25000); }, true, 0, around},
      {"end", [](TVVideoPreviewDlg& p) { p.JumpToEnd(); }, false, 60000, none},
      {"end running", [](TVVideoPreviewDlg& p) { p.JumpToEnd(); }, true, 59000, around},
      {"pause and move", [](TVVideoPreviewDlg& p) { p.PauseAndMoveBy(-1000); }, true, 19000, pause},
      {"pause and move past the end", [](TVVideoPreviewDlg& p) { p.PauseAndMoveBy(50000); }, false,
       60000, none},
  };
  for (const Case& c : cases) {
    // A new fake for each row, so that its command and update lists start empty.
    FakeVideoPreview preview;
    // Open is not called here, so the length has to be set by hand for the limits to work.
    preview.length = 60000;
    preview.position = 20000;
    preview.running = c.running;
    c.move(preview);
    EXPECT_EQ(preview.position, c.expectedMs) << c.name;
    EXPECT_EQ(preview.commands, c.commands) << c.name;
    // A single update with the final value: the position is limited before the player sees it, and
    // a move past the end never shows the unlimited position.
    EXPECT_EQ(preview.updates, (std::vector<int64_t>{c.expectedMs})) << c.name;
    // Only the pause-and-move leaves it paused.
    EXPECT_EQ(preview.running, c.running && c.commands.size() != 1) << c.name;
  }
  // Pausing without a move leaves the position.
  FakeVideoPreview preview;
  preview.running = true;
  preview.position = 20000;
  // A move of 0 still sends the pause, but skips the player update.
  preview.PauseAndMoveBy(0);
  EXPECT_FALSE(preview.running);
  EXPECT_TRUE(preview.updates.empty());
}

// A window that keeps the events it gets with their first values.
class EventLogWindow : public LWindow, public LInterWinMessageHandler {
 public:
  // The shared handler list can outlive this window, which lives on a test's stack, so the window
  // leaves the list before it is destroyed.
  ~EventLogWindow() override { LCommandHandlerList::Shared().Remove(this); }
  void HandleMessage(uint32_t eventId, uint64_t data1, uint64_t) override {
    received.push_back({eventId, data1});
  }
  void OnCommand(uint32_t command, uint64_t extra) override {
    commands.push_back({command, extra});
  }
  std::vector<std::pair<uint32_t, uint64_t>> received;
  std::vector<std::pair<uint32_t, uint64_t>> commands;
};

TEST(VideoPreviewGlueTest, CloseQueryPostsItsPositionToTheOwnersEvents) {
  // With the virtual clock, a posted event waits until the test advances the time, so the test can
  // look at the moment between posting and delivery.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  EventLogWindow owner;
  owner.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
  owner.Register(&owner, 0);
  FakeVideoPreview preview;
  preview.Open(&owner, 0);
  // Set after opening at 0, so that only the current position, not the opening one, can give the
  // expected value.
  preview.position = 12345;
  EXPECT_TRUE(preview.OnCloseQuery());
  EXPECT_TRUE(owner.received.empty()) << "posted, not sent";
  // The clock moves first, then the loop runs what has become due.
  runloop::Main().AdvanceClockForTesting(1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(owner.received, (std::vector<std::pair<uint32_t, uint64_t>>{{20, 12345}}));
  // The position travels as an event, so nothing may arrive by the command path.
  EXPECT_TRUE(owner.commands.empty());
}

// The main window with a preview open: the preview has the transport.
class PreviewTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dat =
        w_.AddSoundRecord(1, {"synth", "20", "sine", "300"}, {{"loadfile", "/incoming/visit.mp4"}});
    // The record's media file: its sound stands in for it, the preview is the double.
    w_.dialog->RefreshDictationList(0);
    ASSERT_NE(w_.dialog->selectedDictation, nullptr);
    // The maker has to be in place before OpenVideoPreview, which asks it for the window. The end
    // code is a static member, so the lambda reaches it without a capture.
    TVVideoPreviewDlg::InstallMaker([](DictationPlayer&, const char* caption) {
      auto made = std::make_unique<FakeVideoPreview>(caption);
      made->ended = &g_endCode;
      return std::unique_ptr<TVVideoPreviewDlg>(std::move(made));
    });
    // Set before the opening, because the preview starts from the stored position.
    w_.dialog->position = 4000;
    w_.dialog->OpenVideoPreview();
    ASSERT_NE(preview(), nullptr);
  }
  void TearDown() override { TVVideoPreviewDlg::InstallMaker(nullptr); }
  // The downcast holds because the maker installed in SetUp creates nothing but fakes.
  FakeVideoPreview* preview() {
    return static_cast<FakeVideoPreview*>(w_.dialog->videoPreview.get());
  }

  // Lives outside the fake, so that the end code can still be read after the preview is destroyed.
  static inline uint32_t g_endCode = 0;
  TransportWindow w_;
};

TEST_F(PreviewTransportTest, OpensCaptionedByTheLoadedFileAtTheStoredPosition) {
  EXPECT_EQ(preview()->caption, "visit.mp4");
  EXPECT_EQ(preview()->position, 4000);
  EXPECT_EQ(preview()->parent, w_.dialog);
}

TEST_F(PreviewTransportTest, PlayStartsOnlyAStoppedPreviewAndStopPausesIt) {
  MainDialog& d = *w_.dialog;
  d.Play(false);
  EXPECT_EQ(preview()->commands, (std::vector<uint32_t>{3004}));
  EXPECT_TRUE(preview()->running);
  // A second Play finds the preview running and must send nothing: another toggle would pause it.
  d.Play(false);
  EXPECT_EQ(preview()->commands.size(), 1u);
  // The preview has the transport, so the main window's own sound stays silent.
  EXPECT_FALSE(w_.Playing());

  d.transportState = 1;
  d.StopWithBackStep();
  EXPECT_FALSE(preview()->running);
  EXPECT_EQ(preview()->position, 3000);  // the back-step of 1000

  // The stored position takes where the preview went, not its own stale value moved.
  d.JumpForward();
  // From the preview's 3000 the jump of 5000 gives 8000; from the 4000 stored at set-up it would
  // have given 9000.
  EXPECT_EQ(preview()->position, 8000);
  EXPECT_EQ(d.position, 8000);
}

TEST_F(PreviewTransportTest, ClosingARunningPreviewCountsAsAStop) {
  MainDialog& d = *w_.dialog;
  d.Play(false);
  // Set by hand, so that the change to 0 at the end can only come from the closing.
  d.transportState = 1;
  d.CloseVideoPreview(false);
  EXPECT_EQ(d.videoPreview, nullptr);
  EXPECT_EQ(g_endCode, TVVideoPreviewDlg::kEndCode);
  EXPECT_EQ(d.transportState, 0);
}

}  // namespace
