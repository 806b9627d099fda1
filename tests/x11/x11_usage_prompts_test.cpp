// The application's own start-up (delegate, shell, main window) with real clicks: the menu's
// "About Tarvel" opens the About box, whose "License Terms" tab shows the libraries' notices; the
// ninth counted run asks for a rating as it quits, and "I Love It" opens the rating page; the
// toolbar's "Orvanto Suite" opens the suite dialog on its stored tab.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/chrome/main_menu.h"
#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/about_box.h"
#include "app/shell/app_delegate.h"
#include "app/shell/picture_names.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/related_programs.h"
#include "app/shell/setup/related_programs_page.h"
#include "app/shell/suite_dialog.h"
#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/maker_hosts.h"
#include "core/files/app_data_folders.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/system/main_bundle.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/edit/edit_view.h"
#include "gui/messages/choice_dialog.h"
#include "gui/tabs/tab_view_impl.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/application.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/toolbar_strip_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_test_support.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The rating prompt shows and is answered, and the main window shuts down.
constexpr int kQuitWaitMs = 60000;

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

// Runs `then` on the modal window once one is drawn and holds the keyboard, and the server has
// had a moment to show it.
void WhenAModalWindowIsDrawn(std::function<void(appkit::Window&)> then) {
  WhenReady(
      [] {
        appkit::Window* modal = appkit::Application::Shared().ModalWindow();
        return modal && !modal->DisplayedContent().IsEmpty() &&
               appkit::X11Presenter::Shared()->HoldsFocus();
      },
      [then = std::move(then)] {
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
        then(*appkit::Application::Shared().ModalWindow());
      });
}

// Starts the program as its delegate does and waits until the main window is drawn.
appkit::Window& StartAndDraw(LAppDelegate& delegate) {
  delegate.ApplicationWillFinishLaunching();
  delegate.ApplicationDidFinishLaunching();
  appkit::Window& native = *delegate.MainWindow()->window;
  EXPECT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }))
      << "the main window was not drawn";
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the main window shown on the server";
  return native;
}

// A real click on the title of the main menu's item `index` in the main window's menu bar.
bool ClickMenuBarTitle(appkit::Window& native, int index) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  const double barTop = content.Y() - appkit::X11MenuBar::kHeightPt * s;
  const double left = appkit::X11MenuBar::ItemLeft(native, index);
  return ClickAtRootPixel(content.X() + (left + 12) * s, barTop + 11 * s);
}

// What happened to a menu that a test waited for.
struct MenuChoice {
  bool menuShown = false;
  bool itemFound = false;
};

// Once the next menu opens, clicks its item titled `title`, running `then` just before; a menu
// without that item is closed. `choice` says which of this happened.
void ClickMenuItemWhenItOpens(const std::string& title,
                              MenuChoice* choice,
                              std::function<void()> then) {
  tarvel::test::WhenMenuOpens([=](appkit::MenuTracker& tracker) {
    appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
    const double s = presenter.Screens().Scale();
    const gfx::Rect menu =
        presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
    choice->menuShown = true;
    for (const auto& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
      if (row.item && row.item->Title() == title && !choice->itemFound) {
        choice->itemFound = true;
        then();
        (void)ClickAtRootPixel(menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s);
      }
    }
    if (!choice->itemFound)
      tracker.Cancel();
  });
}

// The start-up as the delegate runs it, with the maker's hosts on a closed loopback port.
class X11UsagePromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    tarvel::test::SkipSetupWizardForTesting();
    InstallIconThemePictures();  // the program's pictures, as its start-up installs them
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
  appkit::Window& native = StartAndDraw(delegate);

  // The application menu, then "About Tarvel" in it; the box runs modally, so the checks run
  // while it is up.
  bool checked = false;
  MenuChoice about;
  ClickMenuItemWhenItOpens("About Tarvel", &about, [] {});
  WhenReady(
      [] {
        LAboutBox* box = ShownAboutBox();
        return box && box->window && !box->window->DisplayedContent().IsEmpty() &&
               appkit::X11Presenter::Shared()->HoldsFocus();
      },
      [&] {
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the about box shown on the server";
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
        // The text fills the tab's width, in lines far wider than a letter, and scrolls.
        LCocoaEditViewImpl* edit = GetEditViewOfControl(&box, kAboutTextId);
        ASSERT_NE(nullptr, edit);
        const double pixels = box.BackingScale();
        EXPECT_GE(edit->GetLayoutManager().UsedRect().Width() * pixels, 300)
            << "the licence wraps into a column";
        EXPECT_GE(edit->Frame().Width() * pixels, 300);
        EXPECT_GT(edit->Frame().Height(), edit->VisibleRect().Height() + 1) << "it scrolls";
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the licence shown on the server";
        Screenshot("i115-about-box-licence.png");
        box.EndDialog(static_cast<int>(kCommandCancel));
        checked = true;
      });
  ASSERT_TRUE(ClickMenuBarTitle(native, 0));
  ASSERT_TRUE(RunLoopUntil([&] { return checked && !ShownAboutBox(); }));
  EXPECT_TRUE(about.itemFound);
  delegate.ApplicationWillTerminate();
}

// The About page shows the program's icon; the tabs follow the texts: the notices join the
// licence, and with neither notices nor a licence text no tab shows at all.
TEST_F(X11UsagePromptsTest, TheAboutBoxShowsTheIconAndOnlyTheTabsWithText) {
  struct Case {
    const char* what;
    bool notices;
    const char* licence;
    int tabs;
    bool joined;
  };
  const Case cases[] = {
      {"notices and a licence", true, "The licence.", 2, true},
      {"a licence alone", false, "The licence.", 2, false},
      {"neither", false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRestore licence = SetLicenseAgreementForTesting(c.licence);
    ScopedRestore notices = c.notices ? ScopedRestore() : SetComponentNoticesForTesting();
    int tabs = -1;
    std::string licenceText;
    bool iconShown = false, iconInked = false;
    WhenReady(
        [] {
          LAboutBox* box = ShownAboutBox();
          return box && box->window && !box->window->DisplayedContent().IsEmpty();
        },
        [&] {
          LAboutBox& box = *ShownAboutBox();
          tabs = box.TabCount();
          licenceText = box.licenseText;
          auto* icon = static_cast<appkit::ImageView*>(box.GetControlView(kAboutIconId));
          iconShown = icon && !icon->IsHidden();
          const std::shared_ptr<const gfx::Image> picture = icon ? icon->GetImage() : nullptr;
          for (int y = 0; picture && y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
              iconInked = iconInked || picture->PixelAt(x, y).a > 0;
          if (c.tabs == 0) {
            EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp())
                << "the about box shown on the server";
            Screenshot("i115-about-box-without-tabs.png");
          }
          box.EndDialog(static_cast<int>(kCommandCancel));
        });
    ShowAboutBox(nullptr);
    EXPECT_EQ(c.tabs, tabs);
    EXPECT_EQ(c.joined, licenceText.find(kNoticeSeparator) != std::string::npos) << licenceText;
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(iconInked) << "the program's icon";
  }
}

TEST_F(X11UsagePromptsTest, QuittingTheNinthRunAsksForARatingAndILoveItOpensTheRatingPage) {
  SettingsRegistry::SetUserInt("Settings", "Runs", 8);
  LAppDelegate delegate;
  delegate.ApplicationWillFinishLaunching();
  delegate.ApplicationDidFinishLaunching();
  MainDialog& dialog = *delegate.MainWindow();
  ASSERT_TRUE(RunLoopUntil([&] { return !dialog.window->DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the main window shown on the server";

  bool clicked = false;
  std::string heading;
  WhenAModalWindowIsDrawn([&](appkit::Window& modal) {
    LMacWindow* prompt = WindowOfView(modal.ContentView());
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ("Rate Tarvel", modal.Title());
    char text[260];
    GetControlText(prompt, kChoiceHeadingId, text, sizeof text);
    heading = text;
    Screenshot("i115-rating-prompt.png");
    clicked = ClickControl(*prompt, kChoiceFirstButtonId);
  });
  // The quit terminates the application: it runs as in the program, so that its run ends there
  // and leaves the application able to run modal windows again for the tests after this one.
  appkit::Application& app = appkit::Application::Shared();
  bool terminated = true;
  const runloop::TimerId limit = runloop::Main().AddTimer(kQuitWaitMs, [&](runloop::TimerId) {
    terminated = false;
    app.Terminate();
  });
  runloop::Main().Post([&] { dialog.OnCommand(kCommandQuit, 0); });
  app.Run();
  runloop::Main().RemoveTimer(limit);
  EXPECT_TRUE(terminated) << "the quit did not terminate the application";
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

// Puts an executable of this product into the user's applications folder, so it counts as
// installed.
void InstallThisProduct() {
  char folder[kPathSize];
  ASSERT_TRUE(GetUserApplicationsFolder(folder));
  ASSERT_TRUE(CreateFolderPath(folder));
  tarvel::test::WriteFileText(std::string(folder) + "/Tarvel", "#!/bin/sh\n", 0700);
}

// The program keys of a pane's groups, in order.
std::vector<std::string> GroupKeys(const SuitePane& pane) {
  std::vector<std::string> keys;
  for (const SuitePane::Group& group : pane.groups)
    keys.push_back(group.program->key);
  return keys;
}

TEST_F(X11UsagePromptsTest, TheToolbarsSuiteItemOpensTheSuiteDialogOnItsStoredTab) {
  InstallThisProduct();
  SettingsRegistry::SetUserInt("Settings", "Runs", 2);
  SettingsRegistry::SetUserString("Settings", "SelectedTab", "dictation");
  LAppDelegate delegate;
  delegate.ApplicationWillFinishLaunching();
  delegate.ApplicationDidFinishLaunching();
  MainDialog& dialog = *delegate.MainWindow();
  appkit::Window& native = *dialog.window;
  ASSERT_TRUE(RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); }));
  ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the main window shown on the server";
  ASSERT_TRUE(dialog.largeToolbar.impl && native.GetToolbar() && native.GetToolbar()->IsVisible());
  const auto* strip = static_cast<const appkit::ToolbarStripView*>(
      dialog.largeToolbar.impl->toolbar()->StripView());
  // The suite item: its identifier ends with its command.
  const appkit::ToolbarItem* suiteItem = nullptr;
  for (const auto& each : dialog.largeToolbar.impl->toolbar()->Items()) {
    const std::string& id = each->ItemIdentifier();
    if (id.size() > 3 && id.compare(id.size() - 3, 3, "_98") == 0)
      suiteItem = each.get();
  }
  const gfx::Rect item = strip->PlacedRect(suiteItem);
  ASSERT_FALSE(item.IsEmpty());

  bool checked = false;
  WhenReady(
      [] {
        SuiteDialog* suite = ShownSuiteDialog();
        return suite && suite->window && !suite->window->DisplayedContent().IsEmpty() &&
               appkit::X11Presenter::Shared()->HoldsFocus();
      },
      [&] {
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the suite shown on the server";
        SuiteDialog& suite = *ShownSuiteDialog();
        EXPECT_EQ("Orvanto Suite", suite.window->Title());
        EXPECT_EQ("Dictation", suite.CurrentTab());
        // With a parent window this product's own tasks stay out of the panes.
        EXPECT_EQ(std::vector<std::string>{"DictaPad"}, GroupKeys(suite.allTasks));
        EXPECT_EQ(std::vector<std::string>{"DictaPad"}, GroupKeys(suite.featured));
        Screenshot("i115-suite-dialog.png");
        suite.EndDialog(static_cast<int>(kCommandCancel));
        checked = true;
      });
  const gfx::Point at = tarvel::test::RootCentreOfViewRect(
      &native, const_cast<appkit::ToolbarStripView*>(strip), item);
  ASSERT_TRUE(ClickAtRootPixel(at.x, at.y));
  ASSERT_TRUE(RunLoopUntil([&] { return checked && !ShownSuiteDialog(); }));
  EXPECT_EQ(1, SettingsRegistry::GetUserInt("SuiteUsage", "oi", 0));
  EXPECT_EQ(0, SettingsRegistry::GetUserInt("SuiteUsage", "oe", 0));
  char tab[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", "SelectedTab", "", tab);
  EXPECT_STREQ("Dictation", tab);
  delegate.ApplicationWillTerminate();
}

// Without a parent the dialog lists this product's tasks too; without the product installed the
// stored "Dictation" tab is not listed and the tab list keeps its own choice.
TEST_F(X11UsagePromptsTest, TheSuiteDialogWithoutAParentListsThisProductsTasks) {
  struct Case {
    bool installed;
    bool dictationListed;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.installed);
    if (c.installed)
      InstallThisProduct();
    bool checked = false;
    WhenReady(
        [] {
          SuiteDialog* suite = ShownSuiteDialog();
          return suite && suite->window && !suite->window->DisplayedContent().IsEmpty();
        },
        [&] {
          SuiteDialog& suite = *ShownSuiteDialog();
          if (c.dictationListed) {
            EXPECT_EQ("Dictation", suite.CurrentTab());
            EXPECT_EQ((std::vector<std::string>{"Tarvel", "DictaPad"}), GroupKeys(suite.allTasks));
            ASSERT_EQ(2u, suite.allTasks.groups[0].items.size());
            EXPECT_TRUE(suite.allTasks.groups[0].installed);
            EXPECT_FALSE(suite.allTasks.groups[1].installed);
          } else {
            EXPECT_NE("Dictation", suite.CurrentTab());
            EXPECT_EQ(8, TabCount(&suite, kSuiteTabsId));
          }
          suite.EndDialog(static_cast<int>(kCommandCancel));
          checked = true;
        });
    ShowSuiteDialog(nullptr, c.installed ? nullptr : "Dictation");
    EXPECT_TRUE(checked);
    if (c.installed) {
      char folder[kPathSize];
      ASSERT_TRUE(GetUserApplicationsFolder(folder));
      ASSERT_EQ(0, unlink((std::string(folder) + "/Tarvel").c_str()));
    }
  }
  EXPECT_EQ(2, SettingsRegistry::GetUserInt("SuiteUsage", "oe", 0));
}

// The texts of a view and the views inside it, one per line.
void CollectTexts(const appkit::View* view, std::string* out) {
  if (!view->InspectionText().empty())
    *out += view->InspectionText() + "\n";
  for (const auto& sub : view->Subviews())
    CollectTexts(sub.get(), out);
}

// Answers each message that shows over `below` from now on with a real click on its "OK",
// keeping its texts in `texts`, until one of them holds `last`; then sets `done`.
void AnswerMessagesUntil(appkit::Window* below,
                         const std::string& last,
                         std::vector<std::string>* texts,
                         bool* done) {
  runloop::Main().PostDelayed(50, [=] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    appkit::View* ok =
        modal && modal != below ? appkit::FindViewWithText(modal->ContentView(), "OK") : nullptr;
    if (!ok || modal->DisplayedContent().IsEmpty() ||
        !appkit::X11Presenter::Shared()->HoldsFocus()) {
      AnswerMessagesUntil(below, last, texts, done);
      return;
    }
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the message shown on the server";
    std::string shown;
    CollectTexts(modal->ContentView(), &shown);
    texts->push_back(shown);
    const bool found = shown.find(last) != std::string::npos;
    if (found)
      Screenshot("i115-suite-install-failed.png");
    const gfx::Point at = tarvel::test::RootCentreOfViewRect(modal, ok->Superview(), ok->Frame());
    ASSERT_TRUE(ClickAtRootPixel(at.x, at.y));
    if (found)
      *done = true;
    else
      AnswerMessagesUntil(below, last, texts, done);
  });
}

// A real click on the task of a program that is not installed tries to install it; the maker's
// hosts do not answer, and the message says where to get the program.
TEST_F(X11UsagePromptsTest, ATaskOfAProgramThatCannotBeInstalledSaysWhereToGetIt) {
  NetworkServices::Install(&TransferNetworkServices::Instance());
  std::vector<std::string> messages;
  bool answered = false, clicked = false;
  WhenReady(
      [] {
        SuiteDialog* suite = ShownSuiteDialog();
        return suite && suite->window && !suite->window->DisplayedContent().IsEmpty() &&
               appkit::X11Presenter::Shared()->HoldsFocus();
      },
      [&] {
        EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the suite shown on the server";
        SuiteDialog& suite = *ShownSuiteDialog();
        const SuitePane::Item* task = nullptr;
        for (const SuitePane::Group& group : suite.allTasks.groups)
          if (!group.installed && !group.items.empty() && !task)
            task = &group.items[0];
        ASSERT_NE(nullptr, task) << "a program to install";
        int rect[4] = {};
        ASSERT_TRUE(suite.allTasks.EntryRect(task->task, task->program, rect));
        appkit::View* pane = suite.GetControlView(kSuiteAllTasksId);
        ASSERT_NE(nullptr, pane);
        const double s = suite.BackingScale();
        const gfx::Rect line(rect[0] / s, rect[1] / s, (rect[2] - rect[0]) / s,
                             (rect[3] - rect[1]) / s);
        AnswerMessagesUntil(suite.window.get(), kSuiteInstallFailedMessage, &messages, &answered);
        const gfx::Point at = tarvel::test::RootCentreOfViewRect(suite.window.get(), pane, line);
        clicked = ClickAtRootPixel(at.x, at.y);
        ASSERT_TRUE(RunLoopUntil([&] { return answered; }));
        suite.EndDialog(static_cast<int>(kCommandCancel));
      });
  ShowSuiteDialog(nullptr, nullptr);
  NetworkServices::Install(nullptr);
  EXPECT_TRUE(clicked);
  ASSERT_TRUE(answered);
  EXPECT_NE(std::string::npos,
            messages.back().find(std::string(kSuiteInstallFailedMessage) +
                                 "http://127.0.0.1:1/software/index.html to download it and try "
                                 "again."))
      << messages.back();
}

}  // namespace

// The Help menu's "Optional Programs and Extras...", chosen by real clicks: with no related
// program whose archive can be checked, a message says that none is available; with one, the
// wizard lists it.
TEST_F(X11UsagePromptsTest, TheHelpMenusOptionalExtrasShowsTheWizardOrSaysThatNoneIsAvailable) {
  SettingsRegistry::SetUserInt("Settings", "Runs", 2);
  LAppDelegate delegate;
  appkit::Window& native = StartAndDraw(delegate);
  const int help = appkit::Application::Shared().MainMenu()->IndexOfItemWithTitle("Help");
  ASSERT_GE(help, 0);

  // Chooses the item from the Help menu and ends the modal window that follows with its OK or
  // Cancel. Answers what the window showed: its title and whether `text` was in it.
  auto choose = [&](const std::string& text, const char* shot) {
    std::string title;
    bool textShown = false, ended = false;
    MenuChoice choice;
    ClickMenuItemWhenItOpens("Optional Programs and Extras...", &choice, [&] {
      WhenAModalWindowIsDrawn([&](appkit::Window& modal) {
        title = modal.Title();
        textShown = appkit::FindViewWithText(modal.ContentView(), text) != nullptr;
        Screenshot(shot);
        appkit::View* close = appkit::FindViewWithText(modal.ContentView(), "OK");
        if (!close)
          close = appkit::FindViewWithText(modal.ContentView(), "Cancel");
        ASSERT_NE(nullptr, close);
        const gfx::Point at =
            tarvel::test::RootCentreOfViewRect(&modal, close->Superview(), close->Frame());
        ended = ClickAtRootPixel(at.x, at.y);
      });
    });
    EXPECT_TRUE(ClickMenuBarTitle(native, help));
    EXPECT_TRUE(RunLoopUntil([&] {
      return choice.menuShown && (ended || !choice.itemFound) &&
             !appkit::Application::Shared().ModalWindow();
    })) << "the Help menu did not open, or no window closed after the item was chosen";
    EXPECT_TRUE(choice.itemFound) << "the Help menu has no \"Optional Programs and Extras...\"";
    return std::make_pair(title, textShown);
  };

  EXPECT_TRUE(choose(kNoRelatedProgramsText, "i128-no-related-programs.png").second);

  RelatedProgramRow rows[2] = {{"Wave Editor", "waveshop", "WaveShop", "Settings", "waveshop",
                                kRelatedRowShown, "Edits sound.", false},
                               {"", nullptr, nullptr, nullptr, nullptr, 0, nullptr, false}};
  const ScopedRestore table = SetRelatedProgramsTableForTesting(rows);
  const std::string digest(64, 'a');
  const ComponentManifestEntry pinned = {"waveshopmaci.zip", "1.0", digest.c_str()};
  const ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&pinned, 1);
  EXPECT_EQ(std::make_pair(std::string(kRelatedPageTitle), true),
            choose("Wave Editor", "i128-related-programs-wizard.png"));
  EXPECT_EQ(0u, RelatedProgramsMask()) << "cancelled: nothing to install";
  delegate.ApplicationWillTerminate();
}
