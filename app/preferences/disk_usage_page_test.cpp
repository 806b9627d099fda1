/*
 * Runs the disk usage page inside the preferences sheet and checks its refusals, its restart
 * message and its default button. The tests act on controls by number, then compare the stored
 * settings and the recorded alerts with what the page should have done.
 */
#include "app/preferences/disk_usage_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/preferences/preferences_sheet_for_testing.h"
#include "core/files/app_folders.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/text_operations.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// Compared as a whole with the alert's text, so a change of wording on the page has to be repeated
// here.
constexpr char kRestartMessage[] =
    "Changes to the working data folder will only take effect the next time you run Tarvel "
    "Transcription.";

using DiskUsagePageTest = PreferencesTestBase;

// Three folders are refused in turn, one that cannot be written and two that cannot be found. Each
// time the typed 30 must be stored while "DataFolderCurrent" stays absent.
TEST_F(DiskUsagePageTest, UnusableFoldersAreRefusedAndTheNumbersWrittenFirst) {
  struct Case {
    std::string folder;
    const char* message;
  } cases[] = {
      // Nothing can be made in /proc, whoever runs the test.
      {"/proc", "Unable to set Read Only folder as a Data folder"},
      {TempPath("missing/deeper"), "Folder could not be found or created"},
      {"", "Folder could not be found or created"},
  };
  for (const Case& c : cases) {
    PageBubble bubble;
    RunPreferences(kDiskUsagePreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kDiskUsagePreferences);
      SetUpDownValue(&page, 21601, 30);
      SetControlText(&page, 21609, c.folder.c_str());
      // A refused OK leaves the sheet open, which is why Cancel follows once the bubble has been
      // read.
      EXPECT_FALSE(PressOk(sheet)) << c.folder;
      bubble = ShownPageBubble(page);
      PressCancel(sheet);
    });
    EXPECT_EQ((PageBubble{c.message, 21609}), bubble) << c.folder;
    EXPECT_EQ("30", PreferencesSetting("deletedays"));
    EXPECT_EQ("300", PreferencesSetting("WarningMB"));
    EXPECT_EQ("<none>", PreferencesSetting("DataFolderCurrent"));
  }
  // Refusals appear as bubbles on the page and raise no alert.
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty());
}

// Both runs succeed, but the second alone may raise an alert, because its folder differs from the
// application-support folder that stands in for the missing previous one.
TEST_F(DiskUsagePageTest, OnlyAnotherFolderThanTheOneInUseAsksForARestart) {
  char appSupport[kPathSize];
  ASSERT_TRUE(GetAppSupportFolder(appSupport));
  const std::string other = TempPath("data");
  ASSERT_EQ(0, mkdir(other.c_str(), 0700));
  // The order matters. The first run stores the application-support folder, so the field opens
  // with that folder in the second run too.
  for (const std::string& folder : {std::string(appSupport), other}) {
    std::string shown;
    EXPECT_TRUE(RunPreferences(kDiskUsagePreferences, [&](LPropertySheet& sheet) {
      auto& page = PreferencesPageAt<LWindow>(sheet, kDiskUsagePreferences);
      shown = ControlText(page, 21609);
      SetControlText(&page, 21609, folder.c_str());
      EXPECT_TRUE(PressOk(sheet));
    }));
    EXPECT_EQ(folder, PreferencesSetting("DataFolderCurrent"));
    // The field shows the folder stored (the application-support folder before any).
    EXPECT_EQ(appSupport, shown);
  }
  const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(kRestartMessage, alerts[0].informativeText);
  EXPECT_EQ("Tarvel Transcription", alerts[0].messageText);
}

TEST_F(DiskUsagePageTest, SetToDefaultPutsTheApplicationSupportFolderIn) {
  char appSupport[kPathSize];
  ASSERT_TRUE(GetAppSupportFolder(appSupport));
  // Starts from a different stored folder, so that the expected text can come from the button
  // alone.
  SetPreferencesSetting("DataFolderCurrent", "/somewhere/else");
  std::string shown;
  RunPreferences(kDiskUsagePreferences, [&](LPropertySheet& sheet) {
    auto& page = PreferencesPageAt<LWindow>(sheet, kDiskUsagePreferences);
    SendCommandToWindow(&page, 21611);
    shown = ControlText(page, 21609);
    PressCancel(sheet);
  });
  EXPECT_EQ(appSupport, shown);
}

}  // namespace
