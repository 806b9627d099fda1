#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "dictation/queue/load_job.h"
#include "dictation/queue/load_queue.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/enciphered_dct_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr char kSendersKey[] = "seven";
constexpr int kKeyInputControl = 105;

void KeyPromptClick(appkit::Window* window, appkit::View* view) {
  ASSERT_NE(view, nullptr);
  const gfx::Point p = tarvel::test::RootCentreOfViewRect(window, view, view->Bounds());
  EXPECT_TRUE(tarvel::test::ClickAtRootPixel(p.x, p.y));
}

// Runs `action` once a modal window numbered above `afterNumber` is drawn and focused; polls from
// the run loop, so that it works while the window's own modal run is the innermost loop. Window
// numbers are never given twice, where a freed window's address may come back for the next one.
void WhenModalShown(int afterNumber, std::function<void(appkit::Window*)> action) {
  runloop::Main().PostDelayed(50, [afterNumber, action] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    if (!modal || modal->WindowNumber() <= afterNumber || modal->DisplayedContent().IsEmpty() ||
        !appkit::X11Presenter::Shared()->HoldsFocus()) {
      WhenModalShown(afterNumber, action);
      return;
    }
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
    action(modal);
  });
}

// An enciphered dictation of a sender whose key is not stored arrives; the typist clicks "Set
// Key" in the question, types the key into the key dialog and clicks "Set key": the dictation is
// loaded and listed.
TEST(X11KeyPromptTest, SetKeyInTheQuestionAndTheKeyDialogLoadsTheDictation) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  auto dialog = std::make_unique<MainDialog>();
  dialog->CreateNativeWindow();
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog->window->DisplayedContent().IsEmpty(); }));
  ASSERT_EQ(dialog->State(), MainDialogState::kInitialised);

  std::vector<std::string> steps;
  WhenModalShown(0, [&](appkit::Window* question) {
    steps.push_back("question");
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("msgs-key-prompt.png")})
                     .exitStatus);
    WhenModalShown(question->WindowNumber(), [&](appkit::Window* keyDialog) {
      steps.push_back(keyDialog->Title());
      LMacWindow* window = WindowOfView(keyDialog->ContentView());
      ASSERT_NE(window, nullptr);
      KeyPromptClick(keyDialog, window->GetControlView(kKeyInputControl));
      EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", kSendersKey}).exitStatus);
      EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the typed key handled";
      KeyPromptClick(keyDialog, window->GetControlView(static_cast<int>(kCommandOk)));
    });
    KeyPromptClick(question, appkit::FindViewWithText(question->ContentView(), "Set Key"));
  });

  const std::string dct = tarvel::test::TempPath("arrived.dct");
  ASSERT_TRUE(tarvel::test::WriteDctForTesting(dct, 7, "Arrived enciphered", kSendersKey));
  LoadJob job;
  snprintf(job.filePath, sizeof job.filePath, "%s", dct.c_str());
  LoadQueue::Instance().Add(job);

  auto listed = [&] {
    const int rows = ListGetRowCount(dialog.get(), kDictationListId);
    for (int row = 0; row < rows; ++row) {
      std::string name;
      ListGetItemTextAt(dialog.get(), kDictationListId, row, kNameColumn, &name);
      std::string duration;
      ListGetItemTextAt(dialog.get(), kDictationListId, row, kDurationMsColumn, &duration);
      if (name == "Arrived enciphered" && duration == "1000")
        return true;
    }
    return false;
  };
  EXPECT_TRUE(RunLoopUntil(listed, 30000));
  EXPECT_EQ(steps, (std::vector<std::string>{"question", "User Encryption Key"}));

  dialog.reset();
  appkit::Application::Shared().SetHelpMenu(nullptr);
  appkit::Application::Shared().SetMainMenu(nullptr);
  runloop::Main().RunUntilIdle();
}

}  // namespace
