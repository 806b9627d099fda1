/*
 * Opens the attachments and CD tracks dialogs on a real X server and works them from inside their
 * modal runs. Each test hands a block to DuringNextModal, then makes the call that blocks in the
 * dialog. The block drives the controls, keeps what it saw in locals of the test and sends
 * kCommandCancel, so that the call returns and the closing checks run. Real clicks come from
 * xdotool in root pixels, so view points are converted first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialogs/attachments_dialog.h"
#include "app/mainwindow/dialogs/cd_tracks_dialog.h"
#include "core/settings/ini_file.h"
#include "dictation/record/dictation.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/listview/list_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/disc/disc_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::DuringNextModal;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The root pixel of a point of a view (points from the view's top-left corner).
gfx::Point AttachmentRootPixel(appkit::Window* window, appkit::View* view, gfx::Point local) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(window->ContentRect());
  appkit::View* contentView = window->ContentView();
  gfx::Point p = view->ConvertPointToView(local, contentView);
  // A content view that is not flipped counts y from its bottom edge, while root pixels count from
  // the top. With a height of 300 and a scale of 2, p.y = 280 becomes 20 points and ends 40 pixels
  // below the content's top edge.
  if (!contentView->IsFlipped())
    p.y = contentView->Frame().Height() - p.y;
  return gfx::Point{content.X() + p.x * s, content.Y() + p.y * s};
}

bool MoveTo(gfx::Point root) {
  // With --sync xdotool returns after the pointer has moved, so a click sent next lands at the new
  // place.
  return RunProgram({"xdotool", "mousemove", "--sync", std::to_string(static_cast<int>(root.x)),
                     std::to_string(static_cast<int>(root.y))})
             .exitStatus == 0;
}

// Waits until the window is drawn, then saves the screen.
void SaveDialogScreenshot(LMacWindow& dialog, const char* name) {
  // Content drawn in this process can still be on its way to the server, so both waits come before
  // import reads the root window.
  EXPECT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

// Clicks "Remove" in the question once it is shown: looks again every 50 ms, so that the look
// that finds it runs inside the question's own modal run.
void ClickRemoveWhenAsked() {
  runloop::Main().PostDelayed(50, [] {
    appkit::Window* alert = appkit::Application::Shared().ModalWindow();
    appkit::View* button =
        alert ? appkit::FindViewWithText(alert->ContentView(), "Remove") : nullptr;
    // With no modal window, button is null and the condition is decided before alert is used. A
    // question that is open but not yet drawn is also too early; either way a new look is posted
    // and this one ends.
    if (!button || alert->DisplayedContent().IsEmpty()) {
      ClickRemoveWhenAsked();
      return;
    }
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the question shown on the server";
    const gfx::Rect b = button->Bounds();
    ASSERT_TRUE(MoveTo(AttachmentRootPixel(alert, button, gfx::Point{b.MidX(), b.MidY()})));
    ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
  });
}

TEST(X11AttachmentsAndCdDialogsTest, DoubleClickOpensAndAClickedRemoveDeletes) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  StoreSettings& store = StoreSettings::Instance();
  snprintf(store.currentFolder, kPathSize, "%s", tarvel::test::TempHome().c_str());
  const std::string dat = tarvel::test::TempPath("00000001.dat");
  IniFile::WriteString(dat.c_str(), "file", "name", "Interview");
  Dictation record(dat.c_str());
  const std::string text(1500, 'x');
  for (const char* name : {"Contract.pdf", "Photo of the site.jpg"})
    ASSERT_TRUE(record.attachments.AddFromMemory(
        name, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // Copied now, because the dialog is about to remove this attachment and the path is needed
  // afterwards to look for the file on disk.
  const std::string second = record.attachments.head()->next->path;
  std::vector<std::string> opened;
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.push_back(url);
    return true;
  });

  // Stays -1 when the block does not run or an ASSERT ends it early, so the check for 1 after the
  // dialog cannot pass by accident.
  int rowsLeft = -1;
  DuringNextModal([&](LMacWindow& dialog) {
    SaveDialogScreenshot(dialog, "i58-attachments.png");
    LCocoaListViewImpl* list = GetListViewOfControl(&dialog, AttachmentsDlg::kListId);
    ASSERT_NE(list, nullptr);
    // A real double click on the first row opens its file.
    const gfx::Rect first = list->RectOfRow(0);
    ASSERT_TRUE(MoveTo(
        AttachmentRootPixel(dialog.window.get(), list, gfx::Point{first.X() + 40, first.MidY()})));
    ASSERT_EQ(0,
              RunProgram({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}).exitStatus);
    EXPECT_TRUE(RunLoopUntil([&] { return !opened.empty(); }));

    // The second row clicked, "Remove..." clicked, and "Remove" clicked in the question.
    const gfx::Rect row = list->RectOfRow(1);
    ASSERT_TRUE(MoveTo(
        AttachmentRootPixel(dialog.window.get(), list, gfx::Point{row.X() + 40, row.MidY()})));
    ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
    // Remove acts on the selected row, so the selection must have arrived before the button is
    // clicked.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return GetListFirstSelectedRow(&dialog, AttachmentsDlg::kListId) == 1; }));
    // Posted before the click: the question has a modal run of its own, and the look that answers
    // it must already be queued when that run starts.
    ClickRemoveWhenAsked();
    appkit::View* remove = dialog.GetControlView(AttachmentsDlg::kRemoveId);
    const gfx::Rect r = remove->Bounds();
    ASSERT_TRUE(
        MoveTo(AttachmentRootPixel(dialog.window.get(), remove, gfx::Point{r.MidX(), r.MidY()})));
    ASSERT_EQ(0, RunProgram({"xdotool", "click", "1"}).exitStatus);
    EXPECT_TRUE(
        RunLoopUntil([&] { return ListGetRowCount(&dialog, AttachmentsDlg::kListId) == 1; }, 5000));
    rowsLeft = ListGetRowCount(&dialog, AttachmentsDlg::kListId);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  (void)ShowAttachmentsDialog(nullptr, &record);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("Contract.pdf"), std::string::npos);
  EXPECT_EQ(rowsLeft, 1);
  struct stat info {};
  EXPECT_NE(stat(second.c_str(), &info), 0);
  EXPECT_EQ(record.modified, 1);
}

TEST(X11AttachmentsAndCdDialogsTest, CdTracksDialogRenders) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  disc::VirtualDiscHardware hardware;
  disc::InstallDiscHardwareForTesting(&hardware);
  auto drive = hardware.AddDrive();
  // Ten starts describe nine tracks: each is 193 seconds long at 75 CD frames a second, so the
  // second track begins at frame 14475 and the tenth value, 130275, is where the ninth ends.
  std::vector<uint32_t> starts;
  for (uint32_t track = 0; track <= 9; ++track)
    starts.push_back(track * 193 * 75);
  drive->tocAnswer =
      disc::MakeTocAnswer(starts, {false, false, false, false, false, false, false, false, true});
  int rows = 0;
  DuringNextModal([&](LMacWindow& dialog) {
    ListSelectRow(&dialog, CdTracksDlg::kTrackListId, 2, true);
    dialog.OnCommand(CdTracksDlg::kTrackSelectionCommand, 0);
    SaveDialogScreenshot(dialog, "i58-cd-tracks.png");
    rows = ListGetRowCount(&dialog, CdTracksDlg::kTrackListId);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(RunCdTracksDialog(nullptr));
  EXPECT_EQ(rows, 9);
  // The installed pointer refers to the local hardware object, so it is cleared before that object
  // goes out of scope.
  disc::InstallDiscHardwareForTesting(nullptr);
}

}  // namespace
