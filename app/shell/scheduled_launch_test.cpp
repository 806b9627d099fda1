#include "app/shell/scheduled_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "core/log/log.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// Python's plistlib reads the written agent and prints what it found, one value a line.
std::string ReadWithPlistlib(const std::string& path) {
  const char* script =
      "import plistlib, sys\n"
      "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
      "print(d['Label'])\n"
      "print(len(d['ProgramArguments']), *d['ProgramArguments'])\n"
      "c = d.get('StartCalendarInterval')\n"
      "for e in (c if isinstance(c, list) else [c] if c else []):\n"
      "  print(' '.join('%s=%d' % (k, e[k]) for k in ('Month', 'Day', 'Weekday', 'Hour', "
      "'Minute') if k in e))\n";
  std::string out;
  if (RunTool({"python3", "-c", script, path}, &out) != 0)
    return "<unreadable>";
  return out;
}

time_t LocalTime(int year, int month, int day, int hour, int minute) {
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  return mktime(&local);
}

std::string AgentPath(const std::string& job) {
  char folder[kPathSize];
  EXPECT_TRUE(GetLaunchAgentsFolder(folder));
  return std::string(folder) + "/com.orvanto.tarvel.schedule." + job + ".plist";
}

TEST(ScheduledLaunchTest, AgentsStartTheProgramAtTheirCalendarTimes) {
  const time_t when = LocalTime(2026, 12, 31, 23, 59);
  using Schedule = ScheduledLaunch::Schedule;
  struct Case {
    Schedule schedule;
    const char* extra;
    std::string expected;
  };
  const std::string head = "com.orvanto.tarvel.schedule.Job\n";
  const Case cases[] = {
      {Schedule{}, "-surveysched",
       head + "3 /opt/My Apps/tarvel -scheduled_launch -surveysched\nMonth=12 Day=31 Hour=23 "
              "Minute=59\n"},
      {Schedule{.weekly = true, .weekdays = 0x41}, "",
       head + "2 /opt/My Apps/tarvel -scheduled_launch\nWeekday=0 Hour=23 Minute=59\n"
              "Weekday=6 Hour=23 Minute=59\n"},
      {Schedule{.weekly = true, .weekdays = 0}, "",
       head + "2 /opt/My Apps/tarvel -scheduled_launch\n"},
      {Schedule{.daily = true, .weekly = true, .weekdays = 1}, "<&>",
       head + "3 /opt/My Apps/tarvel -scheduled_launch <&>\nHour=23 Minute=59\n"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(
        ScheduledLaunch::CreateSchedule(c.schedule, "Job", "/opt/My Apps/tarvel", c.extra, when));
    const std::string path = AgentPath("Job");
    EXPECT_EQ(c.expected, ReadWithPlistlib(path));
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777);
  }
}

// With no user service manager on this machine the calendar agent cannot be loaded; removing the
// schedule of a job that the service manager does not list still deletes its file.
TEST(ScheduledLaunchTest, RemovingAnUnknownJobStillDeletesItsFile) {
  const std::string path = AgentPath("LikeSurvey");
  EXPECT_TRUE(ScheduledLaunch::CreateSchedule({}, "LikeSurvey", "/opt/tarvel", "", time(nullptr)));
  ASSERT_EQ(0, access(path.c_str(), F_OK));
  ScheduledLaunch::RemoveSchedule("LikeSurvey");
  EXPECT_NE(0, access(path.c_str(), F_OK));
  ScheduledLaunch::RemoveSchedule("LikeSurvey");  // neither file nor agent: nothing happens
  EXPECT_FALSE(ScheduledLaunch::Load(path.c_str())) << "a missing file";
}

// An agent that the service manager does not load (no systemd user manager runs here) is named
// in the log with what it needs; nothing else would tell that the start will not happen.
TEST(ScheduledLaunchTest, AnAgentThatIsNotLoadedIsNamedInTheLog) {
  const std::string bin = TempPath("failing") + "/bin";
  ASSERT_EQ(0, RunTool({"mkdir", "-p", bin}));
  ASSERT_EQ(0, symlink(tarvel::test::ProgramPath(), (bin + "/tarvel").c_str()));
  WriteFileText(bin + "/launchctl", "#!/bin/sh\necho \"Failed to connect to bus\" >&2\nexit 1\n",
                0700);
  ScopedRestore executable = sys::SetExecutablePathForTesting((bin + "/tarvel").c_str());
  const std::string logs = TempPath("logs");
  ASSERT_EQ(0, mkdir(logs.c_str(), 0700));
  Log::Get().SetFolderForTesting(logs.c_str());

  SetScheduledLaunchFlag(false);
  const std::string agent = TempPath("survey.plist");
  WriteFileText(agent, "<plist/>");
  EXPECT_FALSE(ScheduledLaunch::Load(agent.c_str()));
  std::string logged;
  for (const std::string& name : tarvel::test::FolderEntries(logs))
    logged += ReadFileText(logs + "/" + name);
  EXPECT_NE(logged.find("The scheduled start " + agent +
                        " was not set up (launchctl load ended with status 1): starts at set "
                        "times go through a systemd user timer and need a running systemd user "
                        "manager (systemctl --user)."),
            std::string::npos)
      << logged;
}

// A process started by an agent collects its commands; at termination a second copy of the
// program runs them as a script that unloads every agent before loading any and removes itself
// last.
TEST(ScheduledLaunchTest, AScheduledLaunchDefersItsCommandsToAScriptRunAtTermination) {
  // The program beside a recording service manager tool.
  const std::string bin = TempPath("prefix") + "/bin";
  ASSERT_EQ(0, RunTool({"mkdir", "-p", bin}));
  ASSERT_EQ(0, symlink(tarvel::test::ProgramPath(), (bin + "/tarvel").c_str()));
  const std::string log = TempPath("launchctl.log");
  WriteFileText(bin + "/launchctl", "#!/bin/sh\necho \"$*\" >> '" + log + "'\n", 0700);
  ScopedRestore executable = sys::SetExecutablePathForTesting((bin + "/tarvel").c_str());

  SetScheduledLaunchFlag(true);
  ScheduledLaunch::ClearDeferredForTesting();
  const std::string a = TempPath("it's a.plist");
  const std::string b = TempPath("b.plist");
  WriteFileText(a, "<plist/>");
  WriteFileText(b, "<plist/>");
  EXPECT_TRUE(ScheduledLaunch::Load(a.c_str()));
  EXPECT_TRUE(ScheduledLaunch::Load(a.c_str()));
  EXPECT_TRUE(ScheduledLaunch::Unload(b.c_str()));
  EXPECT_TRUE(ScheduledLaunch::Load(b.c_str()));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{a, b}), ScheduledLaunch::DeferredUnloadsForTesting());
  EXPECT_EQ((std::vector<std::string>{a, b}), ScheduledLaunch::DeferredLoadsForTesting());
  EXPECT_EQ("<missing>", ReadFileText(log)) << "nothing ran yet";

  ScheduledLaunch::RunDeferredCommands();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadFileText(log).find("load -Fw " + b) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    usleep(20000);
  EXPECT_EQ("unload " + a + "\nunload " + b + "\nload -Fw " + a + "\nload -Fw " + b + "\n",
            ReadFileText(log));
  // The script removes itself: the caches folder keeps no script.
  std::string left;
  const std::string caches = std::string(getenv("XDG_CACHE_HOME"));
  while (std::chrono::steady_clock::now() < deadline) {
    left.clear();
    (void)RunTool({"find", caches, "-name", "0??????", "-type", "f"}, &left);
    if (left.empty())
      break;
    usleep(20000);
  }
  EXPECT_EQ("", left);
  SetScheduledLaunchFlag(false);
}

}  // namespace
