/*
 * Tests the capture at two levels. One test hands key codes straight to OnKeyDown and checks the
 * return value, the stored key and the posted command; the others run a KeyedDialogWindow in
 * DoModal and, where keys matter, post native key events to it. DoModal blocks, so such a test
 * queues its steps with DuringModal first and checks the outcome after the run has ended. A step
 * that must see the effect of an earlier event is queued from inside the step that posted the
 * event.
 */
#include "gui/keycapture/key_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;
constexpr uint64_t kDialogStyle = appkit::kWindowStyleTitled | appkit::kWindowStyleClosable;
constexpr uint32_t kCommandK = 'K' | kKeyCommandBit;

class KeyCaptureTest : public ::testing::Test {
 protected:
  // Empties the queue, so that a task left over from one test does not run inside the next test's
  // modal run.
  void TearDown() override { runloop::Main().RunUntilIdle(); }
  // Runs `action` inside the next modal run.
  static void DuringModal(std::function<void()> action) { runloop::Main().Post(std::move(action)); }
};

// Each row gets a new window and a new result, so nothing stored by one key can pass for the work
// of the next. `handled` is what OnKeyDown returns; a row that is stored must also send exactly
// one 'ok  ', and the others none.
TEST_F(KeyCaptureTest, KeysThatAreStoredIgnoredOrLeftToTheDialog) {
  const struct {
    uint32_t code;
    bool handled;
    bool stored;
  } cases[] = {
      {kKeyCommandBit, true, false},            // Command alone: ignored
      {kKeyShiftBit, false, false},             // Shift, Option, Control alone: left to the dialog
      {kKeyOptionBit, false, false},            //
      {kKeyControlBit, false, false},           //
      {kKeyEscape, false, false},               // Escape cancels the dialog
      {0x24000000, true, false},                // Return: ignored
      {0x4C000000, true, false},                // keypad Enter: ignored
      {kCommandK, true, true},                  // Command-K
      {0x61000000 | kKeyShiftBit, true, true},  // Shift-F6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    RecordingWindow dialog;
    dialog.CreateNativeWindow(200, 100, kDialogStyle, false, nullptr);
    dialog.onCommand = [](RecordingWindow&, uint32_t) { return true; };
    LKey result;
    KeyCapture capture(&dialog, &result);
    LKey key;
    key.code = c.code;
    EXPECT_EQ(c.handled, capture.OnKeyDown(key));
    // OnKeyDown only posts 'ok  ', so `commands` stays empty until the loop has run.
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(c.stored ? c.code : 0u, result.code);
    EXPECT_EQ(c.stored ? std::vector<uint32_t>{kCommandOk} : std::vector<uint32_t>{},
              dialog.commands);
    dialog.Destroy();
  }
}

// Runs the dialog twice: Command-K ends it with true and the key stored, Escape ends it with false
// and the result still 0. Before that, Command alone, Return and keypad Enter must leave it
// running.
TEST_F(KeyCaptureTest, TheDialogTakesTheFirstCombinationAndEscapeCancels) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
    LKey result;
    KeyedDialogWindow dialog(&result, /*withHelp=*/true);
    dialog.CreateNativeWindow(kKeyCaptureWidth, kKeyCaptureHeight, kDialogStyle, false, nullptr);
    bool openAfterCommandAlone = false, openAfterReturnAndEnter = false;
    // Starts at 1, so the check for 0 fails if the innermost step never ran.
    uint32_t afterReturnAndEnter = 1;
    std::string prompt, button;
    bool hasHelp = false;
    DuringModal([&] {
      appkit::View* view = dialog.GetView();
      prompt = FindSubviewWithTag(view, kKeyCapturePromptId)->InspectionText();
      button = FindSubviewWithTag(view, static_cast<int32_t>(kCommandOk))->InspectionText();
      hasHelp = FindSubviewWithTag(view, static_cast<int32_t>(kCommandHelp)) != nullptr;
      appkit::Window* native = dialog.window.get();
      appkit::PostFlagsChanged(native, appkit::kKeyCommand, appkit::kCommandModifier);
      runloop::Main().Post([&, native] {
        openAfterCommandAlone = dialog.runningModal;
        // Return and Enter go through the window's whole key path and change nothing.
        appkit::PostKeyStroke(native, appkit::kKeyReturn);
        appkit::PostKeyStroke(native, appkit::kKeyKeypadEnter);
        runloop::Main().Post([&, native] {
          openAfterReturnAndEnter = dialog.runningModal;
          afterReturnAndEnter = result.code;
          if (escape)
            appkit::PostKeyStroke(native, appkit::kKeyEscape);
          else
            appkit::PostKeyStroke(native, appkit::kKeyK, appkit::kCommandModifier);
        });
      });
    });
    EXPECT_EQ(!escape, dialog.DoModal(nullptr, 2));
    EXPECT_TRUE(openAfterCommandAlone);
    EXPECT_TRUE(openAfterReturnAndEnter);
    EXPECT_EQ(0u, afterReturnAndEnter);
    EXPECT_EQ(escape ? 0u : kCommandK, result.code);
    EXPECT_EQ(kKeyCapturePrompt, prompt);
    EXPECT_EQ("Cancel", button);
    EXPECT_TRUE(hasHelp);
  }
}

// Help works by command even without the button: withHelp decides only whether the button is
// created.
TEST_F(KeyCaptureTest, HelpOpensTheArticle) {
  std::vector<std::string> opened;
  // The lambda writes to `opened`, which is declared first and so outlives `restore`.
  const auto restore = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.emplace_back(url);
    return true;
  });
  LKey result;
  KeyedDialogWindow dialog(&result, /*withHelp=*/false);
  dialog.CreateNativeWindow(kKeyCaptureWidth, kKeyCaptureHeight, kDialogStyle, false, nullptr);
  DuringModal([&] {
    EXPECT_EQ(nullptr, FindSubviewWithTag(dialog.GetView(), static_cast<int32_t>(kCommandHelp)));
    dialog.OnCommand(kCommandHelp, 0);
    dialog.OnCommand(kCommandOk, 0);  // the button labelled "Cancel"
  });
  // The run succeeds without a captured key, since the button sends 'ok  '; only the code 0 tells
  // the caller so.
  EXPECT_TRUE(dialog.DoModal(nullptr, 2));
  EXPECT_EQ(0u, result.code) << "no key captured";
  EXPECT_EQ(std::vector<std::string>{kKeyCaptureHelpUrl}, opened);
}

// Every key-down of the dialog comes to the capture first: a function key that a menu item holds
// (the program's menu items work in modal runs), and Space while the dialog's button has the
// focus.
TEST_F(KeyCaptureTest, KeysOfTheMenusAndOfTheFocusedButtonAreCaptured) {
  int menuRuns = 0;
  auto menu = appkit::Menu::Create();
  auto playback = appkit::MenuItem::Create("Playback");
  playback->SetSubmenu(appkit::Menu::Create("Playback"));
  auto fastForward = appkit::MenuItem::Create(
      "Fast Forward", [&](appkit::MenuItem&) { ++menuRuns; },
      appkit::EncodeUtf8(appkit::kF1FunctionKey + 7));
  fastForward->SetKeyEquivalentModifierMask(0);
  // The item must be able to run during the modal run, or a count of 0 would prove nothing.
  fastForward->SetWorksWhenModal(true);
  playback->GetSubmenu()->AddItem(fastForward);
  menu->AddItem(playback);
  appkit::Application::Shared().SetMainMenu(menu);
  const struct {
    uint16_t virtualKey;
    uint64_t flags;
    // F8 has no character and is stored by its virtual key, 100 or 0x64, in the top byte; Space is
    // stored as its character.
    uint32_t captured;
  } cases[] = {
      {appkit::kKeyF8, 0, 0x64000000},
      {appkit::kKeySpace, 0, ' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.virtualKey);
    LKey result;
    KeyedDialogWindow dialog(&result, /*withHelp=*/false);
    dialog.CreateNativeWindow(kKeyCaptureWidth, kKeyCaptureHeight, kDialogStyle, false, nullptr);
    DuringModal([&] {
      appkit::Window* native = dialog.window.get();
      // The user went to the button with Tab.
      appkit::View* button = FindSubviewWithTag(dialog.GetView(), static_cast<int32_t>(kCommandOk));
      // With the focus here, a Space that got past the capture could press the button and end the
      // run with code 0.
      EXPECT_TRUE(native->MakeFirstResponderFromKeyboard(button));
      appkit::PostKeyStroke(native, c.virtualKey, c.flags);
      // A key the capture missed leaves the dialog open: it is cancelled then.
      runloop::Main().Post([&] {
        if (result.code == 0)
          dialog.OnCommand(kCommandCancel, 0);
      });
    });
    EXPECT_TRUE(dialog.DoModal(nullptr, 2));
    EXPECT_EQ(c.captured, result.code);
  }
  EXPECT_EQ(0, menuRuns) << "the menu never saw F8";
  // The item's action refers to the local `menuRuns`, so the application must let go of the menu
  // before the test returns.
  appkit::Application::Shared().SetMainMenu(nullptr);
}

}  // namespace
