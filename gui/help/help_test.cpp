/*
 * Checks where a help topic leads and what opening it leaves behind, using a temporary install
 * prefix and a recording opener in place of the desktop's. The fixture names an executable under
 * that prefix, from which the resources folder is found, and stores a single page there, so
 * "index" resolves to a file while "export" goes online. `opened` keeps the addresses in call
 * order, and `desktopOpens` is the answer the opener gives back.
 */
#include "gui/help/help_topics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "gui/commands/command_ids.h"
#include "gui/window/toolkit_services.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdir makes one level at a time, so parents come before children; the empty entry is the
    // prefix itself and has to be first.
    for (const char* folder : {"", "/bin", "/share", "/share/tarvel", "/share/tarvel/help"})
      mkdir((prefix + folder).c_str(), 0700);
    std::ofstream(prefix + "/share/tarvel/help/index.html") << "<html></html>";
  }
  // The install prefix of the program as the tests run it.
  std::string prefix = tarvel::test::TempPath("install");
  // `prefix` is declared above this member because members are initialized in order and the path
  // is built from it.
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  std::vector<std::string> opened;
  bool desktopOpens = true;  // whether the desktop has a program for the page
  // Declared last, so it is destroyed first: the lambda writes to `opened` and reads
  // `desktopOpens` through `this`.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([this](const char* url) {
    opened.emplace_back(url);
    return desktopOpens;
  });
};

TEST_F(HelpTest, ALocalPageOpensAsAFileUrlAndAMissingOneOnline) {
  // No online builder is installed here, so a missing page is expected at its bare address,
  // without a query.
  struct Case {
    const char* topic;
    std::string url;
  } cases[] = {
      {"index", "file://" + prefix + "/share/tarvel/help/index.html"},
      {"export", "http://help.orvanto.com/help/en/tarvel/linux/export.html"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char url[kHelpUrlSize];
    LocalHelpPageUrl(url, c.topic);
    EXPECT_EQ(url, c.url) << c.topic;
  }
}

TEST_F(HelpTest, EachOpenCountsInHelpOpensAndGoesToTheBrowser) {
  SettingsRegistry::SetUserString("Software", "HelpOpens", "5");
  OpenHelpTopic(nullptr, "export");
  OpenHelpTopic(nullptr, "index");
  // The count is stored as the text "5" and read back as a number; two opens make it 7, whether
  // the page was local or online.
  EXPECT_EQ(SettingsRegistry::GetUserInt("Software", "HelpOpens", 0), 7);
  EXPECT_EQ(opened,
            (std::vector<std::string>{"http://help.orvanto.com/help/en/tarvel/linux/export.html",
                                      "file://" + prefix + "/share/tarvel/help/index.html"}));
}

// Where the desktop has no program for the manual's page, the user is told its address.
TEST_F(HelpTest, AManualTheDesktopCannotOpenIsToldWithItsAddress) {
  appkit::ScriptedAnswers::Get().Clear();
  desktopOpens = false;
  OpenHelpTopic(nullptr, "export");
  // The alert is looked for only after the run loop has worked off what the open left pending.
  runloop::Main().RunUntilIdle();
  const std::vector<appkit::AlertRecord>& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText,
            "No program on this desktop opens the manual. Open it by hand:\n\n"
            "http://help.orvanto.com/help/en/tarvel/linux/export.html");
  appkit::ScriptedAnswers::Get().Clear();
}

TEST_F(HelpTest, AWindowsHelpCommandOpensTheIndexOnceTheOpenerIsInstalled) {
  InstallHelpTopicOpener();
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(200, 100, 3, false, nullptr);
  window.OnCommand(kCommandHelp, 0);
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + prefix + "/share/tarvel/help/index.html"});
  // An expected 1 means that the count starts from nothing in this test and that one command opens
  // one page.
  EXPECT_EQ(SettingsRegistry::GetUserInt("Software", "HelpOpens", 0), 1);
  window.Destroy();
  // The installed service outlives the test, so it is taken out again here.
  LWindowHelpService::Install(nullptr);
}

}  // namespace
