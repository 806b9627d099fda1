/*
 * Runs message boxes, a choice dialog and a progress window on a real X server, answers them with
 * xdotool and checks the returned codes and a few drawn pixels. A modal run blocks its caller, so
 * the actions are queued through WhileModal, either before the run or from the progress task's
 * operation. The queued callback then runs inside the modal loop, waits for the window and clicks
 * or types. Pixels it samples go into locals of the test, which are compared after the run has
 * returned.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/threads/progress_task.h"
#include "gui/binding/view_binding.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/progress_bar.h"
#include "gui/messages/choice_dialog.h"
#include "gui/messages/message_box.h"
#include "gui/modal/progress_task_host.h"
#include "gui/modal/progress_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::ScreenshotPath;

// Waits until the application's modal window is drawn, shown by the server and focused.
appkit::Window* ShownModalWindow() {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  appkit::Window* modal = nullptr;
  // The lambda keeps the last window polled, so after a timeout the result may be null or a window
  // that is not ready; callers that use it assert it first. Focus is part of the wait because
  // xdotool sends its keys to whichever window has the keyboard.
  EXPECT_TRUE(RunLoopUntil([&] {
    modal = appkit::Application::Shared().ModalWindow();
    return modal && !modal->DisplayedContent().IsEmpty() && presenter.HoldsFocus();
  }));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the message shown on the server";
  return modal;
}

// The root pixel of a point of the window's content (points from its top-left corner).
gfx::Point RootPixel(appkit::Window* window, double x, double y) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  // The content's corner is already in root pixels and only the offset is scaled: at scale 2, the
  // point (10, 5) lies 20 pixels right of the corner and 10 below it.
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(window->ContentRect());
  return gfx::Point{content.X() + x * s, content.Y() + y * s};
}

void ClickAt(gfx::Point root) {
  // --sync returns once the pointer has moved, so the click cannot land at the old position. A
  // failed assertion leaves only this helper, not the test that called it.
  ASSERT_EQ(0,
            RunProgram({"xdotool", "mousemove", "--sync", std::to_string(static_cast<int>(root.x)),
                        std::to_string(static_cast<int>(root.y))})
                .exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
}

// The centre of the view of the content tree whose text is `text`, in root pixels.
gfx::Point CentreOf(appkit::Window* window, const std::string& text) {
  appkit::View* view = appkit::FindViewWithText(window->ContentView(), text);
  EXPECT_NE(nullptr, view) << text;
  if (!view)
    return {};
  // A frame is in its superview's coordinates, so it is converted to the content view before
  // anything is measured from it.
  const gfx::Rect frame =
      view->Superview()->ConvertRectToView(view->Frame(), window->ContentView());
  // RootPixel counts down from the top. In an unflipped content view 200 high, a frame from y 20
  // to 50 becomes one from 150 to 180, with its middle at 165.
  const gfx::Rect flipped =
      window->ContentView()->IsFlipped()
          ? frame
          : gfx::Rect(frame.X(), window->ContentView()->Frame().Height() - frame.MaxY(),
                      frame.Width(), frame.Height());
  return RootPixel(window, flipped.MidX(), flipped.MidY());
}

// Runs `during` inside the next modal run.
void WhileModal(std::function<void(appkit::Window*)> during) {
  // The callback is copied into the post, so it outlives this call. What it captures by reference
  // must live until the modal run has returned.
  runloop::Main().Post([during] { during(ShownModalWindow()); });
}

using tarvel::test::Rgb;

TEST(X11MessagesTest, AnUnscriptedMessageBoxWaitsForAClickOrAKey) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  auto box = [] {
    LMessageBox message(nullptr, "The recording was changed since it was last saved.",
                        "Save the changes to \"Interview 12\"?");
    CopyMessageBoxText(message.button1, "Save");
    CopyMessageBoxText(message.button2, "Cancel");
    CopyMessageBoxText(message.button3, "Discard");
    message.showSuppression = true;
    CopyMessageBoxText(message.suppressionText, "Do not ask again");
    return message.Run();
  };

  // A click on the second button.
  std::vector<int> defaultPixel;
  WhileModal([&](appkit::Window* alert) {
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             ScreenshotPath("i37-message-box.png")})
                     .exitStatus);
    // The pixels are taken before the click, because the click closes the box.
    tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
    const gfx::Point save = CentreOf(alert, "Save");
    // The sample is 30 pixels left of the button's centre, to hit its fill and not the letters of
    // its title.
    defaultPixel = shot.At(static_cast<int>(save.x) - 30, static_cast<int>(save.y));
    ClickAt(CentreOf(alert, "Cancel"));
  });
  EXPECT_EQ(2, box());
  EXPECT_EQ(Rgb(0, 122, 255), defaultPixel);  // the default button in the accent colour

  // Return presses the first button, Escape the one titled "Cancel".
  WhileModal([](appkit::Window*) {
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "Return"}).exitStatus);
  });
  EXPECT_EQ(1, box());
  WhileModal([](appkit::Window*) {
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  });
  EXPECT_EQ(2, box());
}

// The box that asks about a chosen file name without an extension shows its three buttons whole:
// a click near the left end of its leftmost button, where its title begins, presses that button.
TEST(X11MessagesTest, ABoxShowsItsLeftmostButtonWhole) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  constexpr int kAnswerWaitMs = 30000;  // a sanitizer build on a busy machine
  runloop::TimerId limit = 0;
  WhileModal([&](appkit::Window* alert) {
    ASSERT_NE(nullptr, alert);
    appkit::View* proceed =
        appkit::FindViewWithText(alert->ContentView(), "Proceed Without An Extension");
    ASSERT_NE(nullptr, proceed);
    const gfx::Rect frame = proceed->Frame();
    // The click goes 8 points inside the left edge. If the buttons overflowed to the left and this
    // frame began at -20, the click would fall at -12, outside the content, and miss.
    ClickAt(RootPixel(alert, frame.X() + 8, frame.MidY()));
    // A click that missed the button leaves the box: it is answered with its Cancel instead.
    limit = runloop::Main().AddTimer(kAnswerWaitMs, [alert](runloop::TimerId) {
      // The timer may fire after the box has gone, so it stops the run only while that same window
      // is modal; the pointer is compared, not dereferenced.
      if (appkit::Application::Shared().ModalWindow() == alert)
        appkit::Application::Shared().StopModalWithCode(appkit::kAlertSecondButtonReturn);
    });
  });
  // The title passed second answers with 3. The timer's answer is a different one, so a missed
  // click fails this check instead of blocking the test.
  EXPECT_EQ(3, ShowThreeButtonsMessage(
                   nullptr,
                   "You provided a file without an extension. Would you like to repeat the "
                   "selection so you could add one?",
                   "Selection Has No File Extension", "Repeat Selection",
                   "Proceed Without An Extension", "Cancel"));
  // A timer still pending here would otherwise outlive the test's locals and this box.
  runloop::Main().RemoveTimer(limit);
}

TEST(X11MessagesTest, AChoiceDialogRendersAndAClickOnAChoiceChoosesIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const LChoiceRecord choices[] = {
      {7, "Sign up for the newsletter", "News about releases, once a month"},
      {9, "Visit the web site", "Read what is new in this version"},
      {0, nullptr, nullptr},
  };
  LChoiceDialog dialog(nullptr, "Version Current", "Tarvel is up to date.",
                       "You have the latest version. What would you like to do next?", choices, 7,
                       true);
  dialog.showAgainBox = true;
  WhileModal([&](appkit::Window* window) {
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             ScreenshotPath("i37-choice-dialog.png")})
                     .exitStatus);
    ClickAt(CentreOf(window, "Visit the web site"));
  });
  // Run returns the id of the clicked choice, not its position: the second record gives 9, which
  // also differs from the 7 passed to the constructor.
  EXPECT_EQ(9, dialog.Run());
  EXPECT_TRUE(dialog.showAgain);
}

class CopyTask : public LProgressTask {
 public:
  CopyTask() : LProgressTask("Copying Dictations") {}
  int Operation() override {
    SetStatusText("Copying \"Interview 12.dct\"", 0);
    SetStatusText("3 of 8 files", 1);
    SetProgress(0.4);
    // Queued after the texts and the progress are set, so the callback looks at a window that has
    // already been given them.
    WhileModal(whileShown);
    // The loop has no limit of its own: it ends when Sleep returns true, which the test brings
    // about by clicking Cancel.
    while (!Sleep(100)) {
    }
    return kResultCancelled;
  }
  // Must be set before the task runs, since calling an empty std::function throws.
  std::function<void(appkit::Window*)> whileShown;
};

TEST(X11MessagesTest, AProgressWindowRendersItsBarAndItsCancelButtonStopsTheTask) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  InstallProgressTaskHost();
  CopyTask task;
  std::vector<int> filled, empty;
  task.whileShown = [&](appkit::Window* window) {
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             ScreenshotPath("i37-progress-window.png")})
                     .exitStatus);
    tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
    auto* progress = static_cast<LWindow*>(WindowOfView(window->ContentView()));
    const gfx::Rect bar = progress->GetControlView(kProgressBarId)->Frame();
    // With progress at 0.4, a bar 300 wide is filled up to 120: the sample at 20% (60) is in the
    // filled part and the one at 80% (240) in the empty part.
    const gfx::Point at20 = RootPixel(window, bar.X() + bar.Width() * 0.2, bar.MidY());
    const gfx::Point at80 = RootPixel(window, bar.X() + bar.Width() * 0.8, bar.MidY());
    filled = shot.At(static_cast<int>(at20.x), static_cast<int>(at20.y));
    empty = shot.At(static_cast<int>(at80.x), static_cast<int>(at80.y));
    ClickAt(CentreOf(window, "Cancel"));
  };
  EXPECT_EQ(kResultCancelled, task.RunModal(nullptr));
  EXPECT_EQ(Rgb(0, 122, 255), filled);
  EXPECT_NE(Rgb(0, 122, 255), empty);
  // The host is shared by all tasks, so it is taken out again for the tests that follow.
  LProgressTask::SetHost(nullptr);
}

}  // namespace
