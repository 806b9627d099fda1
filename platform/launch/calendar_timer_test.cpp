/*
 * Checks the calendar values and unit texts against exact strings, then checks that loading a
 * calendar agent fails when no user manager can be found. The formatting tests touch no files,
 * while the last one goes through Load and List and points XDG_RUNTIME_DIR at a temporary path.
 */
#include "platform/launch/calendar_timer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_home.h"

namespace {

TEST(CalendarTimerTest, CalendarTimesBecomeSystemdCalendarValues) {
  struct Case {
    launch::CalendarInterval interval;
    const char* expected;
  };
  // Covers both numbers for Sunday, zero padding, and unset fields, which become "*".
  const Case cases[] = {
      {{.month = 12, .day = 31, .hour = 23, .minute = 59}, "*-12-31 23:59:00"},
      {{.weekday = 0, .hour = 8, .minute = 5}, "Sun *-*-* 08:05:00"},
      {{.weekday = 6, .hour = 8, .minute = 5}, "Sat *-*-* 08:05:00"},
      {{.weekday = 7, .hour = 0, .minute = 0}, "Sun *-*-* 00:00:00"},
      {{.hour = 9, .minute = 30}, "*-*-* 09:30:00"},
      {{}, "*-*-* *:*:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, launch::FormatOnCalendar(c.interval));
}

TEST(CalendarTimerTest, TheUnitsStartTheProgramWithItsArgumentsUnexpanded) {
  launch::AgentJob job{"com.orvanto.tarvel.schedule.LikeSurvey",
                       {"/opt/My Apps/tarvel", "-scheduled_launch", "100% \"$HOME\""}};
  job.calendar = {{.weekday = 1, .hour = 9, .minute = 0}, {.weekday = 5, .hour = 9, .minute = 0}};
  EXPECT_EQ(
      "[Unit]\nDescription=com.orvanto.tarvel.schedule.LikeSurvey\n\n[Service]\nType=oneshot\n"
      "ExecStart=\"/opt/My Apps/tarvel\" \"-scheduled_launch\" \"100%% \\\"$$HOME\\\"\"\n",
      launch::FormatServiceUnit(job));
  EXPECT_EQ(
      "[Unit]\nDescription=com.orvanto.tarvel.schedule.LikeSurvey\n\n[Timer]\n"
      "OnCalendar=Mon *-*-* 09:00:00\nOnCalendar=Fri *-*-* 09:00:00\nPersistent=true\n\n"
      "[Install]\nWantedBy=timers.target\n",
      launch::FormatTimerUnit(job));
  // The line break spoils the service text alone, since the timer text does not contain the
  // arguments. The timer therefore needs a bad label to come out empty; its calendar is still set.
  job.programArguments.push_back("line\nbreak");
  EXPECT_EQ("", launch::FormatServiceUnit(job));
  job.label = "with blank";
  EXPECT_EQ("", launch::FormatTimerUnit(job));
}

// Without a user manager (no private socket in the runtime folder) a calendar agent cannot be
// loaded and nothing is recorded for it.
TEST(CalendarTimerTest, WithoutAUserManagerACalendarAgentDoesNotLoad) {
  setenv("XDG_RUNTIME_DIR", tarvel::test::TempPath("run").c_str(), 1);
  EXPECT_FALSE(launch::UserManagerRuns());
  launch::AgentJob job{"com.orvanto.tarvel.schedule.Job", {"/opt/tarvel", "-scheduled_launch"}};
  job.calendar = {{.hour = 9, .minute = 0}};
  // Load gives up at the timer, before it writes the record that List looks for.
  EXPECT_EQ(launch::kLaunchctlFailed, launch::Load("/x/Job.plist", job));
  EXPECT_EQ(launch::kLaunchctlNoSuchService, launch::List(job.label));
}

}  // namespace
