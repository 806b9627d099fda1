/*
 * Tests the life of the main window object: construction, set-up by CreateNativeWindow, Close and
 * destruction. A subclass counts destructor runs and records a few thread messages, and the tests
 * compare process-wide counts of timers, threads, hot keys and settings before and after. Messages
 * are posted and then the run loop is drained, because delivery happens there and not in the post
 * itself. Thread messages must reach the window only between set-up and close.
 */
#include "app/mainwindow/dialog/main_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "platform/hotkeys/hot_key_center.h"
#include "platform/prefs/preferences.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_main_window_shell_for_testing.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::RecordingMainWindowShell;

// A main window that counts its destruction and records the thread messages it takes (those of
// this test: the workers that set-up starts post their own).
class CountedMainDialog : public MainDialog {
 public:
  // The counter belongs to the test and has to outlive the window, since the destructor writes to
  // it.
  explicit CountedMainDialog(int* destroyed) : destroyed_(destroyed) {}
  ~CountedMainDialog() override { ++*destroyed_; }
  // Does not pass the message on to MainDialog, so a recorded code has no effect on the window.
  void OnThreadMessage(int code, const void*, uint64_t) override {
    if (code == 19 || code == 20 || code == 28)
      messages.push_back(code);
  }
  std::vector<int> messages;

 private:
  int* destroyed_;
};

// Compares names of settings only: a new or removed key shows, a changed value does not.
std::vector<std::string> SettingsKeys() {
  return prefs::CopyKeyList(prefs::kApplicationDomain, prefs::User::kCurrent);
}

class MainDialogObjectTest : public ::testing::Test {
 protected:
  RecordingMainWindowShell shell_;
};

TEST_F(MainDialogObjectTest, ConstructingAndDestroyingWithoutShowingLeavesNothingBehind) {
  // The font system and the sound devices start threads of their own, for the whole process, with
  // the first window object and the first device lookup: one object made and destroyed first.
  delete MainDialog::Construct();
  runloop::Main().RunUntilIdle();
  const size_t timersBefore = runloop::Main().InstalledTimerCountForTesting();
  const int threadsBefore = tarvel::test::ThreadCount();
  const size_t hotKeysBefore = hotkeys::HotKeyCenter::Shared().RegistrationCountForTesting();
  // The counts are taken after the warm-up object is gone, so what differs later comes from the
  // second object alone.
  const std::vector<std::string> settingsBefore = SettingsKeys();

  MainDialog* dialog = MainDialog::Construct();
  EXPECT_EQ(MainDialogState::kConstructed, dialog->State());
  EXPECT_EQ(100, dialog->speed);
  EXPECT_EQ(nullptr, dialog->GetView());
  // A window that is merely constructed is not yet the target, so workers have nobody to post to.
  EXPECT_EQ(nullptr, *MainDialog::ThreadMessageTarget());
  delete dialog;
  runloop::Main().RunUntilIdle();

  EXPECT_EQ(timersBefore, runloop::Main().InstalledTimerCountForTesting());
  // (A helper thread the font system started for the first window may still be ending.)
  EXPECT_TRUE(
      tarvel::test::WaitUntil([&] { return tarvel::test::ThreadCount() <= threadsBefore; }));
  EXPECT_EQ(hotKeysBefore, hotkeys::HotKeyCenter::Shared().RegistrationCountForTesting());
  // Constructing and destroying must not add a settings key; such writes belong to set-up and
  // close.
  EXPECT_EQ(settingsBefore, SettingsKeys());
  EXPECT_EQ(nullptr, LMainWindow::Get());
}

TEST_F(MainDialogObjectTest, DeletingThroughAnySecondaryInterfaceDestroysTheWholeObjectOnce) {
  // Each entry deletes the object through another base class. This works only when that base has a
  // virtual destructor; the count of 1 shows that the most derived destructor ran, and ran once.
  const std::vector<std::pair<const char*, std::function<void(CountedMainDialog*)>>> entries = {
      {"drop target", [](CountedMainDialog* d) { delete static_cast<LDragDropHandler*>(d); }},
      {"player notify", [](CountedMainDialog* d) { delete static_cast<LSoundPlayerNotify*>(d); }},
      {"list sorter", [](CountedMainDialog* d) { delete static_cast<LListViewSorter*>(d); }},
      {"event registration",
       [](CountedMainDialog* d) { delete static_cast<LInterWinMessageHandler*>(d); }},
      {"window timers", [](CountedMainDialog* d) { delete static_cast<LTimerMap*>(d); }},
      {"progress interface", [](CountedMainDialog* d) { delete static_cast<LDefaultWait*>(d); }},
      {"list edit handler",
       [](CountedMainDialog* d) { delete static_cast<LListViewLabelEditHandler*>(d); }},
      {"hot-key handler", [](CountedMainDialog* d) { delete static_cast<LHotKeyHandler*>(d); }},
      {"window", [](CountedMainDialog* d) { delete static_cast<LWindow*>(d); }},
  };
  for (const auto& [name, deleter] : entries) {
    int destroyed = 0;
    deleter(new CountedMainDialog(&destroyed));
    EXPECT_EQ(1, destroyed) << name;
    // Each round must also clear the global window pointer, or the next object would be built
    // while it still named a dead one.
    EXPECT_EQ(nullptr, LMainWindow::Get()) << name;
  }
}

TEST_F(MainDialogObjectTest, ThreadMessagesAndPaneUpdatesWaitForTheSetUp) {
  int destroyed = 0;
  auto dialog = std::make_unique<CountedMainDialog>(&destroyed);
  // Posting goes through the address of a pointer. This local one is not null, so what holds the
  // message back before set-up is not an empty target. It has to live until the run loop has
  // delivered.
  LQueuedNotifyDataHandler* handler = dialog.get();
  LQueuedNotifyDataHandler::PostCode(&handler, 28);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(dialog->messages.empty()) << "before set-up";

  dialog->CreateNativeWindow();
  EXPECT_EQ(MainDialogState::kInitialised, dialog->State());
  EXPECT_EQ(static_cast<LQueuedNotifyDataHandler*>(dialog.get()),
            *MainDialog::ThreadMessageTarget());
  LQueuedNotifyDataHandler::PostCode(MainDialog::ThreadMessageTarget(), 19);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int>{19}, dialog->messages);

  dialog->Close();
  EXPECT_EQ(MainDialogState::kClosing, dialog->State());
  EXPECT_EQ(nullptr, *MainDialog::ThreadMessageTarget());
  // Posts through the local pointer again, as the published target is null after Close and would
  // hide whether the window itself still takes messages.
  LQueuedNotifyDataHandler::PostCode(&handler, 20);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<int>{19}, dialog->messages) << "after close";
}

TEST_F(MainDialogObjectTest, ShowingTheCreatedWindowDoesNotRunTheSetUpAgain) {
  // The set-up marks the run unfinished and remembers whether the last one finished: a second
  // set-up would read its own mark.
  SettingsRegistry::SetUserString(kMainSettingsKey, "CleanExit", "1");
  int destroyed = 0;
  auto dialog = std::make_unique<CountedMainDialog>(&destroyed);
  dialog->CreateNativeWindow();
  // Set-up has read the "1" stored above. A second set-up would read the mark of the first and
  // turn cleanExit false, which the check after Show would catch.
  ASSERT_TRUE(dialog->cleanExit);
  dialog->Show(0, true);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(dialog->cleanExit);
  EXPECT_EQ(MainDialogState::kInitialised, dialog->State());
  dialog->Close();
}

}  // namespace
