// The application's own start-up (delegate, shell, main window) with real clicks: the menu's
// "About Tarvel" opens the About box, whose "License Terms" tab shows the libraries' notices; the
// ninth counted run asks for a rating as it quits, and "I Love It" opens the rating page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/chrome/main_menu.h"
#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/about_box.h"
#include "app/shell/app_delegate.h"
#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/choice_dialog.h"
#include "gui/tabs/tab_view_impl.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Clicks the centre of control `id` of `window`.
bool ClickControl(LMacWindow& window, int id) {
  appkit::View* view = window.GetControlView(id);
  if (!view || !window.window)
    return false;
  const gfx::Point at =
      tarvel::test::RootCentreOfViewRect(window.window.get(), view->Superview(), view->Frame());
  return ClickAtRootPixel(at.x, at.y);
}

// Runs `then` on the main loop once `ready` holds, looking every 50 ms, so that it runs on top of
// whatever modal run is up by then.
void WhenReady(std::function<bool()> ready, std::function<void()> then) {
  runloop::Main().PostDelayed(50, [ready = std::move(ready), then = std::move(then)]() mutable {
    if (ready())
      then();
    else
      WhenReady(std::move(ready), std::move(then));
  });
}

void Screenshot(const char* name) {
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

// The start-up as the delegate runs it, with the maker's hosts on a closed loopback port.
class X11UsagePromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    tarvel::test::SkipSetupWizardForTesting();
    hosts_ = SetMakerHostsForTesting(AllMakerHostsAt("127.0.0.1:1"));
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    appkit::Application::Shared().SetHelpMenu(nullptr);
    appkit::Application::Shared().SetMainMenu(nullptr);
    runloop::Main().RunUntilIdle();
  }
  ScopedRestore hosts_;
  ScopedRestore opener_;
  std::vector<std::string> opened_;
};

TEST_F(X11UsagePromptsTest, TheMenusAboutTarvelOpensTheAboutBoxWithTheNotices) {
  SettingsRegistry::SetUserInt("Settings", "Runs", 2);
  LAppDelegate delegate;
  delegate.ApplicationWillFinishLaunching();
  delegate.ApplicationDidFinishLaunching();
  MainDialog& dialog = *delegate.MainWindow();
  appkit::Window& native = *dialog.window;
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  ASSERT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }));
  tarvel::test::RunLoopFor(500);
  const double s = presenter.Screens().Scale();
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;

  // The application menu, then "About Tarvel" in it; the box runs modally, so the checks run
  // while it is up.
  bool checked = false;
  tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
    const gfx::Rect menu =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    for (const auto& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
      if (row.item && row.item->Title() == "About Tarvel")
        (void)ClickAtRootPixel(menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s);
    }
  });
  WhenReady(
      [] {
        LAboutBox* box = ShownAboutBox();
        return box && box->window && !box->window->DisplayedContent().IsEmpty() &&
               appkit::X11Presenter::Shared()->HoldsFocus();
      },
      [&] {
        tarvel::test::RunLoopFor(300);
        LAboutBox& box = *ShownAboutBox();
        EXPECT_EQ("About Tarvel", box.window->Title());
        EXPECT_EQ(2, box.TabCount()) << "the notices carry no credits: that tab is gone";
        Screenshot("i115-about-box.png");

        // A real click on the "License Terms" tab shows the licence with the notices, newest first.
        auto* tabs = static_cast<LCocoaTabViewImpl*>(box.GetControlView(kAboutTabsId));
        ASSERT_NE(nullptr, tabs);
        const gfx::Point at =
            tarvel::test::RootCentreOfViewRect(box.window.get(), tabs, tabs->TabRect(1));
        ASSERT_TRUE(ClickAtRootPixel(at.x, at.y));
        ASSERT_TRUE(RunLoopUntil([&] {
          std::string text;
          GetTextInputText(&box, kAboutTextId, &text);
          return !text.empty();
        }));
        std::string text;
        GetTextInputText(&box, kAboutTextId, &text);
        const size_t openSsl = text.find("\r\n\r\n===================\r\n\r\nOpenSSL");
        const size_t ffmpeg = text.find("\r\n\r\n===================\r\n\r\nFFmpeg");
        EXPECT_NE(std::string::npos, openSsl) << text;
        EXPECT_NE(std::string::npos, ffmpeg);
        EXPECT_LT(openSsl, ffmpeg) << "the last registered first";
        tarvel::test::RunLoopFor(300);
        Screenshot("i115-about-box-licence.png");
        box.EndDialog(static_cast<int>(kCommandCancel));
        checked = true;
      });
  ASSERT_TRUE(ClickAtRootPixel(content.X() + 20 * s, barTop + 11 * s));
  ASSERT_TRUE(RunLoopUntil([&] { return checked && !ShownAboutBox(); }));
  delegate.ApplicationWillTerminate();
}

TEST_F(X11UsagePromptsTest, QuittingTheNinthRunAsksForARatingAndILoveItOpensTheRatingPage) {
  SettingsRegistry::SetUserInt("Settings", "Runs", 8);
  LAppDelegate delegate;
  delegate.ApplicationWillFinishLaunching();
  delegate.ApplicationDidFinishLaunching();
  MainDialog& dialog = *delegate.MainWindow();
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  tarvel::test::RunLoopFor(300);

  bool clicked = false;
  std::string heading;
  WhenReady(
      [] {
        appkit::Window* modal = appkit::Application::Shared().ModalWindow();
        return modal && !modal->DisplayedContent().IsEmpty() &&
               appkit::X11Presenter::Shared()->HoldsFocus();
      },
      [&] {
        tarvel::test::RunLoopFor(300);
        appkit::Window* modal = appkit::Application::Shared().ModalWindow();
        LMacWindow* prompt = WindowOfView(modal->ContentView());
        ASSERT_NE(nullptr, prompt);
        EXPECT_EQ("Rate Tarvel", modal->Title());
        char text[260];
        GetControlText(prompt, kChoiceHeadingId, text, sizeof text);
        heading = text;
        Screenshot("i115-rating-prompt.png");
        clicked = ClickControl(*prompt, kChoiceFirstButtonId);
      });
  dialog.OnCommand(kCommandQuit, 0);
  EXPECT_TRUE(clicked);
  EXPECT_EQ("Enjoying Tarvel?", heading);
  EXPECT_EQ(9, SettingsRegistry::GetUserInt("Settings", "Runs", 0));
  // The fresh installation's first run also opened the thanks page; the rating page once.
  std::vector<std::string> ratings;
  for (const std::string& url : opened_)
    if (url.find("/software/rateit.html") != std::string::npos)
      ratings.push_back(url);
  ASSERT_EQ(1u, ratings.size());
  EXPECT_EQ(0u, ratings[0].find("http://127.0.0.1:1/software/rateit.html?software=Tarvel"))
      << ratings[0];
  EXPECT_NE(std::string::npos, ratings[0].find("&rating=1&")) << ratings[0];
}

}  // namespace
