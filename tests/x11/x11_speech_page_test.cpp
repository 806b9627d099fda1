/*
 * Opens the preferences at the speech to text page, ticks the enable box with a real click and
 * closes the sheet with OK. The callback given to RunShownPreferences works on the shown sheet and
 * copies the language list's state into locals. The stored settings are read after the sheet has
 * closed, since pressing OK is what should write them.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/preferences/preferences_window.h"
#include "app/preferences/speech_page.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "tests/x11/x11_preferences_sheet.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::RunShownPreferences;

// The sheet supplies the window for the root position and `owner` the control: the check box
// belongs to the page, the OK button to the sheet itself.
void ClickSpeechPageControl(LPropertySheet& sheet, LWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  ASSERT_NE(nullptr, view);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  const gfx::Point root =
      tarvel::test::RootCentreOfViewRect(sheet.window.get(), view, view->Bounds());
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(root.x, root.y));
}

std::string SpeechToTextSetting(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("SpeechToText", name, "<none>", value);
  return value;
}

// The PocketSphinx component beside the test program offers its one language; checking the box
// and pressing OK switches speech to text on.
TEST(X11SpeechPageTest, PocketSphinxLanguageIsListedAndEnableIsWritten) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  std::string language;
  // Tells a callback that never ran (-1) from an empty list (0).
  int languageCount = -1;
  const bool accepted = RunShownPreferences(kSpeechToTextPreferences, [&](LPropertySheet& sheet) {
    LPropertyPage& page = *sheet.tabView()->PageAtIndex(kSpeechToTextPreferences);
    languageCount = GetPullDownItemCount(&page, SpeechToTextPage::kLanguageId);
    char title[260];
    GetPullDownItemTitle(&page, SpeechToTextPage::kLanguageId,
                         GetPullDownSelection(&page, SpeechToTextPage::kLanguageId), title);
    language = title;
    ClickSpeechPageControl(sheet, page, SpeechToTextPage::kEnableId);
    // OK is pressed only once the box is really checked, as the click reaches the program through
    // the X server.
    EXPECT_TRUE(RunLoopUntil([&] { return IsButtonChecked(&page, SpeechToTextPage::kEnableId); }));
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the checked box shown on the server";
    EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                             tarvel::test::ScreenshotPath("speech-page.png")})
                     .exitStatus);
    ClickSpeechPageControl(sheet, sheet, static_cast<int>(kCommandOk));
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(languageCount, 1);
  EXPECT_EQ(language, "English (United States)");
  EXPECT_EQ(SpeechToTextSetting("Enable"), "1");
  // Nothing picked a language in the list, so this is the entry that was already selected, stored
  // along with the check box.
  EXPECT_EQ(SpeechToTextSetting("Language"), "English (United States)");
}

}  // namespace
