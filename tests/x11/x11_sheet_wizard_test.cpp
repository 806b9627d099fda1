/*
 * Drives a property sheet and a wizard with real pointer clicks on an X server and checks where
 * the clicks lead. Each test adds its pages, queues a callback through WhileSheetOrWizardRuns and
 * then calls Create, which runs the window modally; the callback fires inside that run, clicks
 * tabs or buttons and finally closes the window. The queueing has to come before Create, because
 * the test's own code goes on only once the window has closed. What the callback sees is kept in
 * locals of the test and checked after that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_page.h"
#include "gui/wizard/wizard_tab_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::SaveScreenshot;

// Runs `during` inside the next modal run, once its window is drawn, shown and focused.
void WhileSheetOrWizardRuns(std::function<void(appkit::Window*)> during) {
  // The callback is captured by value because this function returns, and its parameter is gone,
  // before the posted task runs.
  runloop::Main().Post([during] {
    appkit::Window* modal = nullptr;
    // A modal window can exist before it has drawn anything or holds the focus, so all three
    // conditions are awaited together.
    EXPECT_TRUE(RunLoopUntil([&] {
      modal = appkit::Application::Shared().ModalWindow();
      return modal && !modal->DisplayedContent().IsEmpty() &&
             appkit::X11Presenter::Shared()->HoldsFocus();
    }));
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
    during(modal);
  });
}

// Clicks at a root pixel, moving away first: a move to where the pointer already is would never
// report a motion.
void ClickAtRoot(gfx::Point root) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(root.x, root.y));
}

// The control is looked up by id in `owner`, while `window` serves to turn its bounds into root
// pixels. A failed ASSERT leaves only this helper, not the calling test.
void ClickControlOf(appkit::Window* window, LWindow* owner, uint32_t id) {
  appkit::View* view = owner->GetControlView(static_cast<int>(id));
  ASSERT_NE(nullptr, view);
  ClickAtRoot(tarvel::test::RootCentreOfViewRect(window, view, view->Bounds()));
}

constexpr int kPageTextId = 10;
constexpr int kPageInputId = 11;

// A settings page with a label and a text input.
class SheetSettingsPage : public LPropertyPage {};

// Fills a page when the sheet asks for it. The label ends at y 33 (16 + 17) and the input starts
// at 40, and both reach x 296, inside the page width of 320 that the test passes.
void AddSheetPageControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateStaticText(window, kPageTextId, "Folder to watch for new dictations:", LStaticTextFormat{},
                   16, 16, 280, 17);
  CreateTextInput(window, kPageInputId, LEditFlags{}, 16, 40, 280);
}

// A wizard page with one line of text.
class WizardTextPage : public LWizardPage {
 public:
  explicit WizardTextPage(std::string text) : text_(std::move(text)) {}
  void OnInit() override {
    CreateStaticText(this, kPageTextId, text_.c_str(), LStaticTextFormat{}, 24, 8, 360, 17);
  }

 private:
  // Owned by the page, since the label is made in OnInit and not in the constructor.
  std::string text_;
};

TEST(X11SheetWizardTest, APropertySheetRendersItsTabsAndAClickOnATabSelectsIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LPropertySheet sheet;
  SheetSettingsPage pages[3];
  const char* labels[] = {"Incoming", "Playback", "Keyboard shortcuts"};
  for (int i = 0; i < 3; ++i) {
    LDialogGenData data;
    data.Set(labels[i], 320, 90, &AddSheetPageControls, 0);
    sheet.AddPage(&pages[i], data, labels[i]);
  }
  // No tab has the index -1, so the check after Create fails if the callback never got as far as
  // the click.
  int selectedAfterClick = -1;
  WhileSheetOrWizardRuns([&](appkit::Window* window) {
    ASSERT_EQ(sheet.window.get(), window);
    LPropertyTabViewImpl* tabs = sheet.tabView();
    // Tabs count from 0, so this is "Playback"; the sheet starts on another tab, which makes the
    // change visible.
    ClickAtRoot(tarvel::test::RootCentreOfViewRect(window, tabs, tabs->TabRect(1)));
    EXPECT_TRUE(RunLoopUntil([&] { return tabs->getCurrentTab() == 1; }));
    selectedAfterClick = tabs->getCurrentTab();
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
    SaveScreenshot("i41-sheet.png");
    // OK ends the modal run, and the test expects Create to return true for it.
    ClickControlOf(window, &sheet, kCommandOk);
  });
  EXPECT_TRUE(sheet.Create(nullptr, "Preferences", 0));
  EXPECT_EQ(1, selectedAfterClick);
  EXPECT_TRUE(pages[1].visited);
  // The third tab was never selected, so its page must not count as visited.
  EXPECT_FALSE(pages[2].visited);
}

TEST(X11SheetWizardTest, AThreePageWizardRendersAndItsButtonsLeadToTheEnd) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LWizard wizard;
  WizardTextPage welcome("This assistant sets up your foot pedal.");
  WizardTextPage pedal("Press the left pedal now.");
  WizardTextPage done("The pedal is ready to use.");
  wizard.AddPage(&welcome, "Welcome", "Setting up a foot pedal", 200, 90, false);
  wizard.AddPage(&pedal, "Test the pedal", "Each pedal is tried once", 200, 90, true);
  wizard.AddPage(&done, "Finished", "Nothing more to do", 200, 90, false);
  // Holds the current tab after each click that leads onward. A click that did nothing would leave
  // the old index here and break the comparison with {1, 2}.
  std::vector<int> tabs;
  WhileSheetOrWizardRuns([&](appkit::Window* window) {
    ASSERT_EQ(wizard.window.get(), window);
    // In the wizard the OK command leads to the next page instead of closing the window, here from
    // page 0 to page 1.
    ClickControlOf(window, &wizard, kCommandOk);
    EXPECT_TRUE(RunLoopUntil([&] { return wizard.tabView()->getCurrentTab() == 1; }));
    tabs.push_back(wizard.tabView()->getCurrentTab());
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
    SaveScreenshot("i41-wizard.png");
    ClickControlOf(window, &wizard, kCommandOk);
    EXPECT_TRUE(RunLoopUntil([&] { return wizard.tabView()->getCurrentTab() == 2; }));
    tabs.push_back(wizard.tabView()->getCurrentTab());
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the last page shown on the server";
    // The last page is left with the finish command, not OK, and that ends the run started by
    // Create.
    ClickControlOf(window, &wizard, kCommandFinish);
  });
  EXPECT_TRUE(wizard.Create(nullptr, "Foot pedal set-up"));
  EXPECT_EQ((std::vector<int>{1, 2}), tabs);
}

}  // namespace
