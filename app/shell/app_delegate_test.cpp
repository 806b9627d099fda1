#include "app/shell/app_delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/maker/maker_clock.h"
#include "core/settings/settings_registry.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/shell_main_dialog_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::ShellMainDialog;

class AppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LMainWindowShell::Install(&shell_);
    window_ = std::make_unique<ShellMainDialog>();
    shell_.SetWindow(window_.get());
  }
  void TearDown() override {
    window_.reset();
    LMainWindowShell::Install(nullptr);
    appkit::Application::Shared().Unhide();
    runloop::Main().RunUntilIdle();
  }
  void Show() {
    window_->CreateNativeWindow();
    runloop::Main().RunUntilIdle();
  }
  int Send(const AppEvent& event) { return HandleAppleEvent(*window_, shell_, event); }
  static AppEvent Event(uint32_t id) {
    AppEvent event;
    event.eventId = id;
    return event;
  }

  ApplicationShell shell_;
  std::unique_ptr<ShellMainDialog> window_;
};

// A quit from the system that the main window refuses is cancelled, and the quit no longer counts
// as the system's.
TEST_F(AppDelegateTest, ARefusedQuitAnswersUserCancelledAndClearsTheSystemFlag) {
  Show();
  window_->refuseQuit = true;
  AppEvent quit = Event(kQuitApplicationEvent);
  quit.quitReason = kQuitReasonLogOut;
  shell_.quitFromSystem = true;
  EXPECT_EQ(kUserCancelledResult, Send(quit));
  EXPECT_FALSE(shell_.quitFromSystem);
  EXPECT_FALSE(window_->quitInProgress);

  // Allowed, it closes the window and the application ends; the log-out reason is kept.
  window_->refuseQuit = false;
  EXPECT_EQ(0, Send(quit));
  EXPECT_TRUE(shell_.quitFromSystem);
  EXPECT_TRUE(window_->quitInProgress);
}

// A second open-documents event while one waits for the window is dropped; the window opens the
// first once it is ready, and later ones at once.
TEST_F(AppDelegateTest, OnlyOneOpenDocumentsRequestWaitsForTheWindow) {
  AppEvent first = Event(kOpenDocumentsEvent);
  first.documents = std::vector<std::string>{"/tmp/one.wav", "/tmp/two.wav"};
  AppEvent second = Event(kOpenDocumentsEvent);
  second.documents = std::vector<std::string>{"/tmp/three.wav"};
  EXPECT_EQ(0, Send(first));
  EXPECT_EQ(0, Send(second));
  EXPECT_EQ(0, Send(Event(kOpenDocumentsEvent)));  // no direct object
  EXPECT_TRUE(window_->openedFiles.empty());
  Show();  // the window takes its start-up arguments: it is ready
  EXPECT_EQ((std::vector<std::string>{"/tmp/one.wav", "/tmp/two.wav"}), window_->openedFiles);
  EXPECT_EQ(0, Send(second));
  EXPECT_EQ("/tmp/three.wav", window_->openedFiles.back());
  EXPECT_FALSE(shell_.DocumentsPending());
}

// A document's path reaches the window whole, however long: the window refuses one too long to
// use, and a cut one would name another file.
TEST_F(AppDelegateTest, AnOpenedDocumentsPathReachesTheWindowWhole) {
  Show();
  const std::string tooLong = "/" + std::string(299, 'd');
  AppEvent open = Event(kOpenDocumentsEvent);
  open.documents = std::vector<std::string>{tooLong};
  EXPECT_EQ(0, Send(open));
  EXPECT_EQ(window_->openedFiles, std::vector<std::string>{tooLong});
}

// Reopening with "MainWindowShownAtStartup" "0" acts only for a miniaturised main window.
TEST_F(AppDelegateTest, ReopenWithTheWindowKeptHiddenActsOnlyWhenMiniaturised) {
  Show();
  appkit::Application& app = appkit::Application::Shared();
  appkit::Window& native = *window_->window;
  struct Case {
    const char* shownAtStartup;
    bool miniaturised;
    bool shown;
  };
  const Case cases[] = {
      {"0", false, false}, {"0", true, true}, {"1", false, true}, {"", false, true}};
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString("Settings", "MainWindowShownAtStartup", c.shownAtStartup);
    app.Unhide();
    if (c.miniaturised)
      native.Miniaturize();
    app.Hide();
    EXPECT_EQ(0, Send(Event(kReopenApplicationEvent)));
    const std::string name = std::string(c.shownAtStartup) + (c.miniaturised ? " mini" : "");
    EXPECT_EQ(c.shown, !app.IsHidden()) << name;
    EXPECT_EQ(c.shown, !native.IsMiniaturized() && native.IsVisible()) << name;
  }
  // Open-URL events and unreadable events change nothing.
  AppEvent url = Event(kOpenUrlEvent);
  url.eventClass = kUrlEventClass;
  EXPECT_EQ(0, Send(url));
  EXPECT_EQ(0, Send(AppEvent{}));
}

// The thanks-for-the-week page, due at the half-hour timer, opens in the browser only once the
// typist has paused: the browser would take the keys typed for the notes.
TEST_F(AppDelegateTest, TheThanksForTheWeekPageWaitsUntilTheTypistPauses) {
  Show();
  std::vector<std::string> opened;
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });
  const time_t now = 2000000000;
  ScopedRestore clock = SetMakerNowForTesting(now);
  SettingsRegistry::SetUserString("Settings", "InstallDate",
                                  std::to_string(now - 8 * 86400).c_str());
  ScopedRestore pause = MainDialog::SetArrivalTimesForTesting(300, 1000);
  window_->NoteTypistInput();
  shell_.OnThirtyMinuteTimer();
  EXPECT_TRUE(opened.empty()) << "the page opened while the typist typed";
  ASSERT_TRUE(tarvel::test::WaitUntil(
      [&] {
        runloop::Main().RunFor(2, false);
        return !opened.empty();
      },
      60000))
      << "the page never opened after the pause";
  EXPECT_NE(opened[0].find("/software/thanksfortheweek.html"), std::string::npos) << opened[0];
}

}  // namespace
