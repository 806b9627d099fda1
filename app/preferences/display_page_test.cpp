/*
 * Runs the Display page inside a complete preferences sheet instead of calling its methods
 * directly. Inside the callback each test finds the page's controls by id, changes some and
 * presses OK. What the page showed is copied into locals there and compared once the sheet has
 * returned, together with the settings that OK stored.
 */
#include "app/preferences/display_page.h"

#include <gtest/gtest.h>

#include <string>

#include "app/preferences/preferences_sheet_for_testing.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"

namespace {

using namespace tarvel::test;

using DisplayPageTest = PreferencesTestBase;

TEST_F(DisplayPageTest, NoModeIsRefusedAndTimeRemainingWritesTwo) {
  PageBubble bubble;
  std::string modeAfterRefusal;
  EXPECT_TRUE(RunPreferences(kDisplayPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kDisplayPreferences);
    // Clearing the three mode buttons by hand produces a state with no mode chosen, which is what
    // makes the first OK fail.
    for (int id : {22601, 22602, 22603})
      SetButtonCheck(&page, id, false);
    EXPECT_FALSE(PressOk(sheet));
    bubble = ShownPageBubble(page);
    // Read between the two presses of OK, so it proves that the refused one stored no mode; after
    // the second press the value is "2".
    modeAfterRefusal = PreferencesSetting("timemode");
    SetButtonCheck(&page, 22602, true);
    EXPECT_TRUE(PressOk(sheet));
  }));
  EXPECT_EQ((PageBubble{"Please select a time display mode", 22601}), bubble);
  EXPECT_EQ("<none>", modeAfterRefusal);
  EXPECT_EQ("2", PreferencesSetting("timemode"));
}

TEST_F(DisplayPageTest, DefaultsAndOutOfRangeValuesAreShownAndWrittenBack) {
  SetPreferencesSetting("timemode", "3");
  // Position "8" is out of range: the page shows "h:mm:ss.t" and OK stores "3". Duration "5" is a
  // valid choice and comes back unchanged.
  SetPreferencesSetting("TimeFormatPosition", "8");
  SetPreferencesSetting("TimeFormatDuration", "5");
  SetPreferencesSetting("TimeFormatPositionPrefix", "[");
  std::string position, duration, texts;
  bool elapsed = false;
  EXPECT_TRUE(RunPreferences(kDisplayPreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kDisplayPreferences);
    elapsed = IsButtonChecked(&page, 22601);
    position = SelectedPullDownTitle(page, 22606);
    duration = SelectedPullDownTitle(page, 22613);
    for (int id : {22608, 22618, 22624, 22620, 22626})
      texts += ControlText(page, id) + "|";
    // The suffix is the one control edited here; the other values written come from the seeded
    // settings or the page's defaults.
    SetControlText(&page, 22610, " s");
    EXPECT_TRUE(PressOk(sheet));
  }));
  EXPECT_TRUE(elapsed);
  EXPECT_EQ("h:mm:ss.t", position);
  EXPECT_EQ("mmm:ss.t (with leading zeros)", duration);
  EXPECT_EQ("[|Tag0|XML Data 1|Tag1|XML Data 2|", texts);
  for (auto [name, value] : {std::pair{"timemode", "0"},
                             {"TimeFormatPosition", "3"},
                             {"TimeFormatDuration", "5"},
                             {"TimeFormatPositionPrefix", "["},
                             {"TimeFormatPositionSuffix", " s"},
                             {"OtherTag0", "Tag0"},
                             {"OtherLabel0", "XML Data 1"},
                             {"OtherTag1", "Tag1"},
                             {"OtherLabel1", "XML Data 2"}})
    EXPECT_EQ(value, PreferencesSetting(name)) << name;
}

}  // namespace
