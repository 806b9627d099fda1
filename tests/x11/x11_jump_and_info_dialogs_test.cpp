#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/dictation_info_dialog.h"
#include "app/mainwindow/dialogs/jump_to_time_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/transport_window_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::DuringNextModal;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Clicks a point of a view of the dialog, in points from the view's top-left corner.
void ClickInDialog(LMacWindow& dialog, appkit::View* view, double dx, double dy) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(dialog.window->ContentRect());
  const gfx::Rect b = view->Bounds();
  const gfx::Point p =
      view->ConvertPointToView(gfx::Point{b.X() + dx, b.Y() + dy}, dialog.GetView());
  EXPECT_TRUE(tarvel::test::ClickAtRootPixel(content.X() + p.x * s, content.Y() + p.y * s));
}

// Waits until the dialog is drawn, then saves the screen.
void Screenshot(LMacWindow& dialog, const char* name) {
  EXPECT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

// Types `typed` into the open Jump to Time dialog over the time it shows, then clicks "Jump".
void TypeTimeAndJump(LMacWindow& dialog, const char* typed) {
  appkit::View* input = dialog.GetControlView(101);
  ClickInDialog(dialog, input, input->Bounds().Width() - 4, input->Bounds().Height() / 2);
  EXPECT_TRUE(RunLoopUntil([&] { return GetFieldEditorOfControl(&dialog, 101) != nullptr; }));
  EXPECT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "End"}).exitStatus);
  EXPECT_EQ(
      0, RunProgram({"xdotool", "key", "--delay", "20", "--repeat", "12", "BackSpace"}).exitStatus);
  EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", typed}).exitStatus);
}

// Clicks "Jump" of the open Jump to Time dialog.
void ClickJump(LMacWindow& dialog) {
  appkit::View* jump = dialog.GetControlView(static_cast<int>(kCommandOk));
  ClickInDialog(dialog, jump, jump->Bounds().Width() / 2, jump->Bounds().Height() / 2);
  // A failed click leaves the dialog running: end it so that the test reports instead.
  if (!RunLoopUntil([] { return appkit::Application::Shared().ModalWindow() == nullptr; }, 3000))
    SendCommandToWindow(&dialog, kCommandCancel);
}

TEST(X11JumpAndInfoDialogsTest, TypingATimeAndClickingJumpGivesItsPosition) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  InstallTooltipBubbleTips();
  const std::string dat = tarvel::test::TempPath("00000001.dat");
  for (auto [key, value] : {std::pair{"name", "Interview"},
                            {"sendername", "Anna Berg"},
                            {"senderemail", "anna@example.org"},
                            {"company", "Berg & Partners"},
                            {"phone", "+44 20 7946 0000"},
                            {"address1", "1 High Street"},
                            {"address2", "Bristol"}})
    IniFile::WriteString(dat.c_str(), "file", key, value);
  Dictation record(dat.c_str());

  // Jump to Time: a click at the end of the time, the old time erased, "0:45" typed, "Jump".
  DuringNextModal([](LMacWindow& dialog) {
    TypeTimeAndJump(dialog, "0:45");
    Screenshot(dialog, "i55-jump.png");
    ClickJump(dialog);
  });
  int64_t positionMs = 0;
  EXPECT_TRUE(ShowJumpToTimeDialog(nullptr, &positionMs, &record, 60000));
  EXPECT_EQ(positionMs, 45000);

  // Dictation Information of the one record, for the picture.
  std::string sender;
  DuringNextModal([&](LMacWindow& dialog) {
    Screenshot(dialog, "i55-info.png");
    sender = tarvel::test::ControlText(dialog, 110);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  Dictation* records[] = {&record};
  EXPECT_FALSE(ShowDictationInfoDialog(nullptr, records, 1));
  EXPECT_EQ(sender, "Anna Berg");
  tarvel::test::RunLoopFor(100);
  LBubbleTipServices::Install(nullptr);
}

// The main window's Jump to Time: the typed time becomes the position of the selected dictation
// and of its player.
TEST(X11JumpAndInfoDialogsTest, JumpToTimeOfTheMainWindowMovesThePosition) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  InstallTooltipBubbleTips();
  tarvel::test::TransportWindow w;
  w.AddSoundRecord(1, {"synth", "60", "sine", "300"});
  MainDialog& main = *w.dialog;
  main.RefreshDictationList(0);
  ASSERT_EQ(main.length, 60000);
  DuringNextModal([](LMacWindow& dialog) {
    TypeTimeAndJump(dialog, "0:45");
    ClickJump(dialog);
  });
  main.JumpToTime();
  EXPECT_EQ(main.position, 45000);
  const LSoundSource& processed = main.playerGlue.ProcessedSource();
  EXPECT_EQ(FramesToMs(processed->GetPosition(), processed.GetRate()), 45000);
  tarvel::test::RunLoopFor(100);
  LBubbleTipServices::Install(nullptr);
}

}  // namespace
