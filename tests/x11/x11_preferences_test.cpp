/*
 * Drives the preferences sheet through real pointer and key input on the X server, then checks
 * what the sheet shows and what the settings registry holds afterwards. The lambda given to
 * RunShownPreferences runs while the sheet is modal, and the call returns once the sheet has
 * ended, so locals captured by reference carry findings out to the checks below it. The click
 * helpers turn a view's rectangle into root pixels, and the typing and tab helpers build on them.
 * Input reaches the sheet through the run loop, so a step that depends on an earlier one first
 * waits for its visible effect.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/preferences/preferences_window.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/bubble_tips.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/x11/x11_preferences_sheet.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::RunShownPreferences;

// Ids are looked up on the page that owns the control: this one on the playback page, the next on
// the display page.
constexpr int kFastSpeedText = 16614;
constexpr int kTimeRemainingRadio = 22602;

// Clicks at a root pixel, moving away first so that the move is reported.
void ClickPreferencesPoint(gfx::Point root) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(root.x, root.y));
}

// `owner` is the window whose controls are searched for `id`: a page for its own fields, the sheet
// itself for OK. The position is always worked out against the sheet's native window, which holds
// the pages' views too.
void ClickPreferencesControl(LPropertySheet& sheet, LWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  ASSERT_NE(nullptr, view);
  ClickPreferencesPoint(
      tarvel::test::RootCentreOfViewRect(sheet.window.get(), view, view->Bounds()));
}

// Returns after the tab is current and the server has caught up, so a following click or
// screenshot meets the new page, not the old one.
void ClickPreferencesTab(LPropertySheet& sheet, int index) {
  LPropertyTabViewImpl* tabs = sheet.tabView();
  ClickPreferencesPoint(
      tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs, tabs->TabRect(index)));
  EXPECT_TRUE(RunLoopUntil([&] { return tabs->getCurrentTab() == index; })) << index;
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
}

// Replaces the text of an input of the page by typing.
void TypeIntoField(LPropertySheet& sheet, LWindow& page, int id, const char* text) {
  ClickPreferencesControl(sheet, page, id);
  // Keys go to whatever has the focus, so typing waits until the click has opened the field's
  // editor.
  EXPECT_TRUE(RunLoopUntil([&] { return GetFieldEditorOfControl(&page, id) != nullptr; }));
  EXPECT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "End"}).exitStatus);
  // Eight presses from the end empty a field of up to eight characters; with "400" in it, three
  // delete and five find nothing left.
  EXPECT_EQ(
      0, RunProgram({"xdotool", "key", "--delay", "20", "--repeat", "8", "BackSpace"}).exitStatus);
  EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", text}).exitStatus);
}

// Takes the whole root window, so callers let the server catch up first.
void SavePreferencesScreenshot(const std::string& name) {
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

std::string StoredSetting(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Settings", name, "<none>", value);
  return value;
}

// Ctrl+A in a field selects its whole text, so typing replaces it (the Linux editing keys).
TEST(X11PreferencesTest, CtrlAThenTypingReplacesTheFieldsText) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  std::string typed;
  const bool accepted = RunShownPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
    LPropertyPage& playback = *sheet.tabView()->PageAtIndex(kPlaybackPreferences);
    ClickPreferencesControl(sheet, playback, kFastSpeedText);
    EXPECT_TRUE(RunLoopUntil(
        [&] { return GetFieldEditorOfControl(&playback, kFastSpeedText) != nullptr; }));
    // End leaves the caret behind the text with nothing selected, so the replacement rests on
    // Ctrl+A alone: without it, "150" would become "150175".
    EXPECT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "End", "ctrl+a"}).exitStatus);
    EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "175"}).exitStatus);
    // The field holds "150" before the keys come: wait for what was typed, not for three letters.
    RunLoopUntil([&] {
      auto* editor =
          static_cast<appkit::FieldEditor*>(GetFieldEditorOfControl(&playback, kFastSpeedText));
      // A missing editor counts as empty text, so the wait goes on; after a timeout `typed` keeps
      // the last text seen for the check below.
      typed = editor ? editor->Text() : std::string();
      return typed == "175";
    });
    ClickPreferencesControl(sheet, sheet, static_cast<int>(kCommandOk));
  });
  EXPECT_EQ("175", typed);
  EXPECT_TRUE(accepted);
  EXPECT_EQ("175", StoredSetting("fastspeed"));
}

// Takes one sheet through a refused OK, a correction, a page change and an accepted OK. The
// corrected speed is never confirmed on its own page, so finding it stored shows that it outlasts
// the change of tab.
TEST(X11PreferencesTest, TypedFastSpeedIsRefusedThenTimeRemainingIsWritten) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  InstallTooltipBubbleTips();
  std::string bubble;
  // These starting values fail the checks below if the lambda gives up before reaching the
  // refusal.
  bool closedAfterRefusal = true;
  int tabAfterRefusal = -1;
  const bool accepted = RunShownPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
    LPropertyPage& playback = *sheet.tabView()->PageAtIndex(kPlaybackPreferences);
    TypeIntoField(sheet, playback, kFastSpeedText, "400");
    ClickPreferencesControl(sheet, sheet, static_cast<int>(kCommandOk));
    // The field's own range message can show first, at the press that ends its editing; OK's
    // refusal replaces it at the release.
    RunLoopUntil([&] { return tarvel::test::ShownBubbleTipText(playback) == "Invalid speed"; },
                 3000);
    bubble = tarvel::test::ShownBubbleTipText(playback);
    // Read here, while the refused sheet is still open; the second OK ends it.
    closedAfterRefusal = sheet.closing;
    tabAfterRefusal = sheet.tabView()->getCurrentTab();
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the refusal shown on the server";
    SavePreferencesScreenshot("i59-refused.png");

    TypeIntoField(sheet, playback, kFastSpeedText, "250");
    ClickPreferencesTab(sheet, kDisplayPreferences);
    LPropertyPage& display = *sheet.tabView()->PageAtIndex(kDisplayPreferences);
    ClickPreferencesControl(sheet, display, kTimeRemainingRadio);
    EXPECT_TRUE(RunLoopUntil([&] { return IsButtonChecked(&display, kTimeRemainingRadio); }));
    ClickPreferencesControl(sheet, sheet, static_cast<int>(kCommandOk));
  });
  EXPECT_EQ("Invalid speed", bubble);
  EXPECT_FALSE(closedAfterRefusal);
  EXPECT_EQ(kPlaybackPreferences, tabAfterRefusal);
  EXPECT_TRUE(accepted);
  EXPECT_EQ("250", StoredSetting("fastspeed"));
  EXPECT_EQ("2", StoredSetting("timemode"));
  // Work that falls due in this time still finds the bubble service installed; it is then removed
  // so that later tests in the process start without it.
  tarvel::test::RunLoopFor(100);
  LBubbleTipServices::Install(nullptr);
}

TEST(X11PreferencesTest, EveryPageRendersWhenItsTabIsClicked) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // In page index order. A page added without a name would leave a null entry here, which the file
  // name below cannot be built from.
  const char* const names[kPreferencesPageCount] = {"playback", "control",    "hot-keys",
                                                    "incoming", "file-types", "speech",
                                                    "disk",     "display",    "other"};
  int shown = 0;
  RunShownPreferences(kPlaybackPreferences, [&](LPropertySheet& sheet) {
    for (int i = 0; i < kPreferencesPageCount; ++i) {
      // The sheet opens on this page, so its turn comes first and needs no click.
      if (i != kPlaybackPreferences)
        ClickPreferencesTab(sheet, i);
      LPropertyPage* page = sheet.tabView()->PageAtIndex(i);
      // Counting instead of asserting lets the remaining pages be visited and photographed after
      // one fails.
      if (page && sheet.CurrentPage() == page && LWindow::IsVisible(page))
        ++shown;
      SavePreferencesScreenshot(std::string("i59-") + names[i] + ".png");
    }
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  EXPECT_EQ(kPreferencesPageCount, shown);
}

}  // namespace
