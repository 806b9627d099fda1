/*
 * Builds a two-row dictation list, asks for both rows to be deleted and answers the question with
 * a pointer click sent through the X server. The answering step is queued on the main run loop
 * before the delete call, and the two share `heading` and `clicked`, which are checked once that
 * call returns.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "gui/commands/message_handlers.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::DictationListWindow;
using tarvel::test::RunLoopUntil;

// The Delete confirmation of the main window answered by a real click on its "Cancel" button:
// every file of the selected dictations stays.
TEST(X11DictationCommandsTest, DeleteConfirmationCancelledByAClickKeepsTheFiles) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  std::vector<std::string> files;
  for (int i = 1; i <= 2; ++i) {
    const std::string notes = "Notes of letter " + std::to_string(i);
    files.push_back(w.AddRecord(i, {{"name", "Letter " + std::to_string(i)}}, &notes));
    // Swaps the record path's last four characters for ".txt", so two records give four paths to
    // check.
    files.push_back(files.back().substr(0, files.back().size() - 4) + ".txt");
  }
  dialog.RefreshDictationList(0);
  w.SelectRows({0, 1});

  std::string heading;
  bool clicked = false;
  // Posted first because DeleteSelected holds this thread while its question is open; queued
  // afterwards, the click would come too late to answer it.
  runloop::Main().Post([&] {
    appkit::Window* alert = nullptr;
    // A failed ASSERT here leaves only the lambda, so `clicked` stays false and the check after
    // DeleteSelected reports it.
    ASSERT_TRUE(RunLoopUntil([&] {
      alert = appkit::Application::Shared().ModalWindow();
      return alert && !alert->DisplayedContent().IsEmpty() &&
             appkit::X11Presenter::Shared()->HoldsFocus();
    }));
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the question shown on the server";
    heading =
        appkit::FindViewWithText(alert->ContentView(), "Confirm Delete") ? "Confirm Delete" : "";
    (void)tarvel::test::RunProgram({"import", "-silent", "-window", "root",
                                    tarvel::test::ScreenshotPath("cmdA-delete-confirmation.png")});
    appkit::View* cancel = appkit::FindViewWithText(alert->ContentView(), "Cancel");
    ASSERT_NE(cancel, nullptr);
    // The click takes root-window pixels, so the button's centre is converted from view
    // coordinates.
    const gfx::Point at = tarvel::test::RootCentreOfViewRect(alert, cancel, cancel->Bounds());
    clicked = tarvel::test::ClickAtRootPixel(at.x, at.y);
  });
  dialog.DeleteSelected(true);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(heading, "Confirm Delete");
  for (const std::string& file : files)
    EXPECT_TRUE(tarvel::test::Exists(file)) << file;
  EXPECT_EQ(w.RowCount(), 2);
}

}  // namespace
