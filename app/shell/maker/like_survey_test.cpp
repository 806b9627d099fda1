/*
 * Checks the thanks pages and the survey's scheduled step without a browser, a real service
 * manager or the real time. The fixture catches opened URLs in opened_ and points the executable
 * path into a temporary folder whose launchctl script logs its arguments, while the tests set the
 * clock, arguments and settings they need. Results are read back from the settings, the agent file
 * and the URLs. Settings outlive a table row, so the loops reset what the row before may have
 * written.
 */
#include "app/shell/maker/like_survey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/program_arguments.h"
#include "app/shell/scheduled_launch.h"
#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "core/time/date_time.h"
#include "platform/system/bundle.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::TempPath;

std::string Get(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "<none>", value);
  return value;
}

class LikeSurveyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers true, so the code under test takes each page as opened, and no browser starts.
    opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened_.push_back(url);
      return true;
    });
    // The program beside a recording service manager tool.
    bin_ = TempPath("bin");
    ASSERT_EQ(0, mkdir(bin_.c_str(), 0700));
    log_ = TempPath("launchctl.log");
    // The script appends its arguments to the log, which lets a test see that the agent was
    // loaded.
    tarvel::test::WriteFileText(bin_ + "/launchctl", "#!/bin/sh\necho \"$*\" >> '" + log_ + "'\n",
                                0700);
    program_ = bin_ + "/tarvel";
    executable_ = sys::SetExecutablePathForTesting(program_.c_str());
  }
  void TearDown() override {
    // Puts the argument list back to the bare program name, since tests replace it for the whole
    // process.
    const char* plain[] = {"tarvel", nullptr};
    StoreArguments(1, plain);
  }

  std::string AgentPath() {
    char folder[kPathSize];
    EXPECT_TRUE(GetLaunchAgentsFolder(folder));
    return std::string(folder) + "/com.orvanto.tarvel.schedule.LikeSurvey.plist";
  }
  // Built with the program's own plist code, so a match proves the time, path and argument but not
  // the plist format itself.
  std::string ExpectedAgent(time_t when) {
    return ScheduledLaunch::FormatPlist(ScheduledLaunch::BuildPlist(
        ScheduledLaunch::Schedule{}, kLikeSurveyJob, program_.c_str(), "-surveysched", when));
  }

  ScopedRestore opener_;
  ScopedRestore executable_;
  std::vector<std::string> opened_;
  std::string bin_, log_, program_;
};

// With the split test on, the first-run thanks page schedules the survey 45 s later (and marks it
// to follow at once) when now / d is even, two days later when odd, and not at all when now is no
// multiple of d; d is 2 in the build's first three weeks, else 10.
TEST_F(LikeSurveyTest, TheFirstRunThanksPageSchedulesTheSurveyByTheClock) {
  // Rounding down to a multiple of 4 makes young / 2 even, as 1004 / 2 = 502, and (young + 2) / 2
  // odd, as 1006 / 2 = 503. In the same way a multiple of 20 gives an even old / 10, and old + 10
  // an odd quotient.
  const time_t young = (GetBuildDate() + 86400) / 4 * 4;       // a multiple of 2 with q even
  const time_t old = (GetBuildDate() + 86400 * 60) / 20 * 20;  // a multiple of 10 with q even
  struct Case {
    const char* what;
    const char* svar;
    time_t now;
    time_t when;  // 0: nothing scheduled
    bool soon;
  };
  // old + 4 is even but no multiple of 10, so it would pass with d = 2 and shows that the older
  // build uses 10. The last row has a time that would schedule, so only the split test can stop
  // it.
  const Case cases[] = {
      {"young build, q even", "FG5h", young, young + 45, true},
      {"young build, q odd", "FG5h", young + 2, young + 2 + 172800, false},
      {"old build, q even", "FG5h", old, old + 45, true},
      {"old build, q odd", "FG5h", old + 10, old + 10 + 172800, false},
      {"old build, not a multiple of 10", "FG5h", old + 4, 0, false},
      {"young build, odd second", "FG5h", young + 1, 0, false},
      {"split test off", "FG5t", old, 0, false},
  };
  for (const Case& c : cases) {
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "Thanks");
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Software", "ShowSurveyNow");
    SettingsRegistry::SetUserString("Software", "SVar", c.svar);
    // Without this, a row that schedules nothing would find the agent of the row before.
    unlink(AgentPath().c_str());
    opened_.clear();
    ScopedRestore clock = SetMakerNowForTesting(c.now);
    ShowFirstRunThanksPage();
    ASSERT_EQ(1u, opened_.size()) << c.what;
    EXPECT_EQ(0u, opened_[0].find(std::string(kMakerHosts.web) + "/software/thanks.html?software="))
        << opened_[0];
    EXPECT_EQ("1", Get("Settings", "Thanks"));
    if (c.when == 0) {
      EXPECT_EQ("<missing>", ReadFileText(AgentPath())) << c.what;
    } else {
      EXPECT_EQ(ExpectedAgent(c.when), ReadFileText(AgentPath())) << c.what;
    }
    EXPECT_EQ(c.soon ? "1" : "<none>", Get("Software", "ShowSurveyNow")) << c.what;
    ShowFirstRunThanksPage();
    EXPECT_EQ(1u, opened_.size()) << "once only: " << c.what;
  }
  // The log gathers the calls of the whole table, so this shows at least one load.
  EXPECT_NE(std::string::npos, ReadFileText(log_).find("load -Fw " + AgentPath()));
}

TEST_F(LikeSurveyTest, TheFirstRunThanksPageCarriesTheFirstRunFigures) {
  SettingsRegistry::SetUserString("Software", "SVar", "FG5t");
  SettingsRegistry::SetUserInt("Settings", "FirstRunDurationSeconds", 75);
  SettingsRegistry::SetUserInt("Settings", "FirstRunActive10sec", 4);
  // With reference data set, the page is expected on the secure host, and the "=" arrives escaped
  // as %3D.
  SettingsRegistry::SetUserString("Software", "RefData", "ref=abc&refdate=2026");
  ShowFirstRunThanksPage();
  ASSERT_EQ(1u, opened_.size());
  const std::string& url = opened_[0];
  EXPECT_EQ(0u, url.find(std::string(kMakerHosts.secureWeb) + "/software/thanks.html?")) << url;
  EXPECT_NE(std::string::npos, url.find("&secsfr=75&active10s=4&refdata=ref%3Dabc")) << url;
}

// The week page opens in days 7 to 13 after installation, once, and never on a scheduled prompt
// launch.
TEST_F(LikeSurveyTest, TheWeekPageOpensInTheSecondWeekOnly) {
  const time_t installed = 1767225600;
  struct Case {
    const char* what;
    time_t now;
    const char* argument;  // null: none
    bool opens;
  };
  // 604799 s is one second short of seven days, so six whole days have passed. The two argument
  // rows use a time that would otherwise open the page.
  const Case cases[] = {
      {"exactly 7 days", installed + 604800, nullptr, true},
      {"just before 14 days", installed + 1209599, nullptr, true},
      {"exactly 14 days", installed + 1209600, nullptr, false},
      {"6 days", installed + 604799, nullptr, false},
      {"-sevendays", installed + 604800, "-sevendays", false},
      {"-surveysched", installed + 604800, "-surveysched", false},
  };
  for (const Case& c : cases) {
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Settings", "ThanksWeekShown");
    SettingsRegistry::SetUserString("Settings", "InstallDate", std::to_string(installed).c_str());
    const char* arguments[] = {"tarvel", c.argument, nullptr};
    StoreArguments(c.argument ? 2 : 1, arguments);
    opened_.clear();
    ScopedRestore clock = SetMakerNowForTesting(c.now);
    ShowThanksForTheWeekPage();
    // The second call must add nothing, as the first has set ThanksWeekShown in the rows that
    // open.
    ShowThanksForTheWeekPage();
    ASSERT_EQ(c.opens ? 1u : 0u, opened_.size()) << c.what;
    if (c.opens) {
      EXPECT_EQ(0u, opened_[0].find(std::string(kMakerHosts.web) +
                                    "/software/thanksfortheweek.html?software=Tarvel"));
    }
  }
}

// The scheduled launch's step: only with "-surveysched" among the arguments; with the survey
// marked to follow it only records the request for a later start.
TEST_F(LikeSurveyTest, TheScheduledStepRecordsARequestWhenTheSurveyFollowsLater) {
  struct Case {
    std::vector<const char*> arguments;
    bool showSurveyNow;
    bool quits;
    const char* showSurvey;
  };
  // ShowSurveyNow is set in each row, so no row reaches the wizard.
  const Case cases[] = {
      {{"tarvel"}, true, false, "<none>"},
      {{"tarvel", "-scheduled_launch"}, true, false, "<none>"},
      {{"tarvel", "-scheduled_launch", "-surveysched"}, true, true, "1"},
      {{"tarvel", "-surveysched"}, true, true, "1"},
  };
  for (const Case& c : cases) {
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "Software", "ShowSurvey");
    SettingsRegistry::SetUserString("Software", "ShowSurveyNow", c.showSurveyNow ? "1" : "0");
    std::vector<const char*> arguments = c.arguments;
    arguments.push_back(nullptr);
    StoreArguments(int(c.arguments.size()), arguments.data());
    SetScheduledLaunchFlag(false);
    // Starts true so that the check below proves the function cleared it, even when it returns
    // early.
    bool shown = true;
    EXPECT_EQ(c.quits, RunScheduledSurvey(shown)) << c.arguments.size();
    EXPECT_FALSE(shown);
    EXPECT_EQ(c.quits, ScheduledLaunchFlag());
    EXPECT_EQ(c.showSurvey, Get("Software", "ShowSurvey"));
  }
  // The flag is process-wide and would reach later tests.
  SetScheduledLaunchFlag(false);
}

}  // namespace
