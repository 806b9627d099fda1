/*
 * Puts the main window on an X server and checks it from outside, with pointer clicks at root
 * pixels and screenshots of the root window. Helpers turn the client pixels of a control into root
 * pixels, so that clicks and pixel samples land where the server shows that control. One dialog
 * goes through the whole test: first the standard view with a notice bar, then the mini view. The
 * order matters, because the recorded commands pile up and each meter check compares against
 * pixels taken earlier in the same view.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/commands/message_handlers.h"
#include "gui/layout/control_geometry.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::DictationListWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr uint32_t kLinkCommand = 4242;

// The main window recording the commands its notice bar sends.
class NoticeRecordingDialog : public MainDialog {
 public:
  // Keeps just the two commands the test counts, so that any other command the window gets cannot
  // upset the checks on the list's size and order. Every command still goes on to MainDialog.
  void OnCommand(uint32_t command, uint64_t extra) override {
    if (command == kLinkCommand || command == static_cast<uint32_t>(kCommandHideInfoBar))
      commands.push_back(command);
    MainDialog::OnCommand(command, extra);
  }
  std::vector<uint32_t> commands;
};

// The root pixel of a point given in the window's client pixels.
gfx::Point RootPixelOfClientPoint(LMacWindow& window, int x, int y) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  // The conversion from screen units already brings in the display scale, so x and y, being
  // pixels, are added unscaled: content at root (100, 80) and client point (10, 20) give (110,
  // 100).
  const gfx::Rect content =
      presenter.Screens().RootPixelsFromScreenRect(window.window->ContentRect());
  return gfx::Point{content.X() + x, content.Y() + y};
}

// The middle of a rectangle of the notice bar, in root pixels.
gfx::Point NoticeItemOnScreen(MainDialog& dialog, const int hit[4]) {
  int x = 0, y = 0, w = 0, h = 0;
  GetControlRect(&dialog, kInfoBarControlId, &x, &y, &w, &h);
  // The hit rectangle holds left, top, right and bottom relative to the bar. With the bar at (0,
  // 40), a hit of {200, 6, 280, 26} has its middle at (240, 16), which is client point (240, 56).
  return RootPixelOfClientPoint(dialog, x + (hit[0] + hit[2]) / 2, y + (hit[1] + hit[3]) / 2);
}

// Left goes to the first channel and right to the second. Both are narrowed to signed char, so
// values must stay within -128 to 127.
LDBDisplayHorizontal::Levels MeterLevels(int left, int right) {
  LDBDisplayHorizontal::Levels levels;
  levels.count = 2;
  levels.levels[0] = static_cast<signed char>(left);
  levels.levels[1] = static_cast<signed char>(right);
  return levels;
}

// The level meter's pixels in a screenshot: a row through each channel's bar.
std::vector<std::vector<int>> MeterPixels(const tarvel::test::Screenshot& shot,
                                          MainDialog& dialog) {
  int x = 0, y = 0, w = 0, h = 0;
  // Looked up on each call, since the control may have another place or size after a change of
  // view.
  GetControlRect(&dialog, 1006, &x, &y, &w, &h);
  const gfx::Point origin = RootPixelOfClientPoint(dialog, x, y);
  std::vector<std::vector<int>> pixels;
  // A height of 40 gives rows 10 and 30, one in each half. Every second pixel is sampled, so a
  // width of 100 yields 50 samples a row.
  for (int row : {h / 4, 3 * h / 4})
    for (int i = 0; i < w; i += 2)
      pixels.push_back(shot.At(static_cast<int>(origin.x) + i, static_cast<int>(origin.y) + row));
  return pixels;
}

// Resource pictures for the toolbars and the player buttons in an installation under the home:
// a coloured square for each toolbar icon and a labelled picture for each player button.
bool MakeWindowPictures(const std::string& prefix) {
  const std::string png = prefix + "/share/tarvel/resources/png";
  if (tarvel::test::RunTool({"mkdir", "-p", png}) != 0)
    return false;
  std::vector<int> icons;
  LToolBar::ToolBarItem large[kLargeToolbarItemCount];
  FillLargeToolbarTable(large, LargeToolbarVariants{});
  for (const LToolBar::ToolBarItem& item : large)
    icons.push_back(item.icon);
  for (int i = 0; i < kSmallToolbarItemCount; ++i)
    icons.push_back(SmallToolbarTable()[i].icon);
  const char* colours[] = {"#2a7de1", "#3aa757", "#e8710a", "#9334e6", "#d93025"};
  // Entries without a positive icon number get no picture but still use up a colour. The colours
  // repeat after five, so index 6 takes the second one.
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i] > 0 &&
        tarvel::test::RunTool({"convert", "-size", "32x32", std::string("xc:") + colours[i % 5],
                               png + "/" + std::to_string(icons[i]) + ".png"}) != 0)
      return false;
  const char* labels[] = {"Play", "Stop", "|<", "<<", ">>", ">|"};
  // Each label is drawn into two pictures six numbers apart: "|<", at index 2, becomes 403 and
  // 409.
  for (int i = 0; i < 6; ++i)
    for (int image : {401 + i, 407 + i})
      if (tarvel::test::RunTool({"convert", "-size", "64x32", "xc:#f4f4f4", "-font",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "-fill",
                                 "#202020", "-gravity", "center", "-pointsize", "16", "-annotate",
                                 "+0+0", labels[i], png + "/" + std::to_string(image) + ".png"}) !=
          0)
        return false;
  return true;
}

// The main window under a real X server: a click on a notice-bar link sends the link's command,
// one on its close cross hides the bar; the standard and the mini view draw their toolbar, list,
// notes, player controls and a level meter that moves with the levels.
TEST(X11MainWindowViewsTest, NoticeBarClicksAndBothViewsOnScreen) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string prefix = tarvel::test::TempPath("prefix");
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  ASSERT_TRUE(MakeWindowPictures(prefix));
  auto made = std::make_unique<NoticeRecordingDialog>();
  // Ownership moves into the list window on the next line, so the test reaches the dialog through
  // this reference, which is good only while that window keeps it alive.
  NoticeRecordingDialog& dialog = *made;
  DictationListWindow w(std::move(made));
  LWindow::SetFrameFullScreenAware(&dialog, static_cast<int>(900 * s), static_cast<int>(560 * s),
                                   false);
  const std::string notes = "Dear Sir, thank you for your letter of the fifth.";
  for (int i = 1; i <= 3; ++i)
    w.AddRecord(i, {{"name", "Letter " + std::to_string(i)}, {"sendername", "Sender"}}, &notes);
  dialog.RefreshDictationList(0);
  dialog.UpdatePanes();
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));

  // The notice bar with one link.
  dialog.infoBar.Show("Two dictations arrived while you were away.", "Show them", kLinkCommand,
                      nullptr, -1, nullptr, -1, 0, 0);
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp())
      << "the notice bar drawn, which places the link and the cross";
  // An unplaced link would have an empty rectangle, and the click below would miss it.
  ASSERT_GT(dialog.infoBar.buttons[0].hit[2], dialog.infoBar.buttons[0].hit[0]);
  dialog.levelMeter.SetLevels(MeterLevels(-30, -12));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the levels shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i57-standard.png")})
                   .exitStatus);
  // Taken with the first levels on the server and the notice bar still up; the bar stays up until
  // the second comparison is done, so the meter is not moved by the bar closing.
  const auto meterBefore = MeterPixels(tarvel::test::TakeScreenshot(), dialog);

  const gfx::Point link = NoticeItemOnScreen(dialog, dialog.infoBar.buttons[0].hit);
  ASSERT_TRUE(ClickAtRootPixel(link.x, link.y));
  // The click comes back through the X server, so the command arrives only once the run loop has
  // turned.
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.commands.empty(); }));
  EXPECT_EQ(std::vector<uint32_t>{kLinkCommand}, dialog.commands);
  EXPECT_TRUE(dialog.infoBar.shown);

  // The meter moves with new levels.
  dialog.levelMeter.SetLevels(MeterLevels(-3, -1));
  // Takes a new screenshot on each try, so no separate wait for the server is needed; one changed
  // sample is enough.
  ASSERT_TRUE(RunLoopUntil(
      [&] { return MeterPixels(tarvel::test::TakeScreenshot(), dialog) != meterBefore; }));

  const gfx::Point cross = NoticeItemOnScreen(dialog, dialog.infoBar.closeButton.hit);
  ASSERT_TRUE(ClickAtRootPixel(cross.x, cross.y));
  // The link's command is still first in the list, so the cross's command is the second entry.
  // Stopping here on failure also protects the index below.
  ASSERT_TRUE(RunLoopUntil([&] { return dialog.commands.size() == 2; }));
  EXPECT_EQ(static_cast<uint32_t>(kCommandHideInfoBar), dialog.commands[1]);
  EXPECT_FALSE(dialog.infoBar.shown);
  EXPECT_TRUE(GetControlView(&dialog, kInfoBarControlId)->IsHidden());

  // The mini view.
  SettingsRegistry::SetUserString("Settings", "control", "1");
  // The setting has to be stored before this call, which applies it to the window.
  dialog.ApplyViewSettings(false);
  ASSERT_TRUE(dialog.miniView);
  dialog.levelMeter.SetLevels(MeterLevels(-20, -8));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the mini view shown on the server";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i57-mini.png")})
                   .exitStatus);
  // Nothing of the standard view (the small toolbar's buttons) lies over the level display and
  // the position slider.
  for (int id : {1006, 1005}) {
    appkit::View* control = GetControlView(&dialog, id);
    ASSERT_NE(control, nullptr) << id;
    // A null target view gives window coordinates, which the hit test from the content view is
    // asked with.
    const gfx::Point centre = control->ConvertPointToView(
        gfx::Point{control->Bounds().MidX(), control->Bounds().MidY()}, nullptr);
    const appkit::View* hit = dialog.window->ContentView()->HitTest(centre);
    // A child of the control counts as a hit too; a view covering the control's centre would be
    // returned instead and fail the check.
    EXPECT_TRUE(hit && (hit == control || hit->IsDescendantOf(control)))
        << "control " << id << " lies under control " << (hit ? hit->Tag() : -1);
  }
  // A new baseline, because pixels from the standard view would differ whether or not the meter
  // moved.
  const auto miniBefore = MeterPixels(tarvel::test::TakeScreenshot(), dialog);
  // The channels move opposite ways, left up from -20 to -2 and right down from -8 to -40.
  dialog.levelMeter.SetLevels(MeterLevels(-2, -40));
  EXPECT_TRUE(RunLoopUntil(
      [&] { return MeterPixels(tarvel::test::TakeScreenshot(), dialog) != miniBefore; }));
}

}  // namespace
