#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/files/path.h"

// Scheduled launches: the program asks the service manager to start it again at a calendar time
// (the like-survey does) through a per-user agent, a property list in our LaunchAgents folder that
// starts the given program with "-scheduled_launch" (and one optional further argument), loaded
// with the service manager's tool (the stand-in "launchctl" beside the program, run with an
// argument vector). A process that was itself started by such an agent (the scheduled-launch flag)
// does not load or unload agents while it runs: it collects the commands, and at termination a
// second copy of the program runs them as a script after this one has quit. Main thread.
class ScheduledLaunch {
 public:
  // When to start: daily at the time's hour and minute; else weekly on the days of `weekdays`
  // (bit d = weekday d, 0 Sunday .. 6 Saturday) at that hour and minute; else once, at the
  // time's month, day, hour and minute.
  struct Schedule {
    bool daily = false;
    bool weekly = false;
    uint32_t weekdays = 0;
  };

  // An agent's property list: "Label", "ProgramArguments" and, unless `calendar` is empty,
  // "StartCalendarInterval": one dictionary, or with `calendarArray` an array of dictionaries.
  // Each calendar entry holds its present keys in the order Month, Day, Weekday, Hour, Minute (-1:
  // absent).
  struct CalendarEntry {
    int month = -1;
    int day = -1;
    int weekday = -1;
    int hour = -1;
    int minute = -1;
  };
  struct AgentPlist {
    std::string label;
    std::vector<std::string> programArguments;
    bool calendarArray = false;
    std::vector<CalendarEntry> calendar;
  };

  static constexpr char kLabelFormat[] = "com.orvanto.tarvel.schedule.%s";
  static constexpr char kScheduledLaunchArgument[] = "-scheduled_launch";

  // Writes and loads the agent of `job` that starts `program` with "-scheduled_launch" and
  // `extraArgument` (left out when empty) at `when` (local time) by `schedule`. Always true, also
  // when writing or loading failed (nobody is told).
  static bool CreateSchedule(const Schedule& schedule,
                             const char* job,
                             const char* program,
                             const char* extraArgument,
                             time_t when);
  // Unloads the job's agent when the service manager lists it, and deletes its file in any case.
  static void RemoveSchedule(const char* job);
  // The agent's property list for CreateSchedule's arguments.
  static AgentPlist BuildPlist(const Schedule& schedule,
                               const char* job,
                               const char* program,
                               const char* extraArgument,
                               time_t when);
  // Writes `plist` as "<label>.plist" in the LaunchAgents folder (made, 0700, when missing); the
  // file 0644. True with its path in `out`; false with `out` empty.
  [[nodiscard]] static bool WritePlist(const AgentPlist& plist, char (&out)[kPathSize]);
  // The XML property-list text of `plist`.
  static std::string FormatPlist(const AgentPlist& plist);
  // False when the file does not exist. With the scheduled-launch flag set: queues the path on
  // the main loop for the unload and load lists of termination (each path once) and true.
  // Otherwise unloads the agent first (result ignored), then "launchctl load -Fw <path>"; true
  // when the tool's status is 0, else false after a line in the log that names the agent and
  // what starts at set times need (a running systemd user manager).
  static bool Load(const char* path);
  // As Load, with only the unload list, and "launchctl unload <path>".
  static bool Unload(const char* path);
  // At termination (observer of the application's will-terminate notification): writes the
  // collected commands as a shell script in the caches folder, unloads before loads, removing
  // itself last, and starts the program with "-call_launchctl_script <script>" to run it. Nothing
  // when the script cannot be made.
  static void RunDeferredCommands();

  // The collected paths, for tests.
  static const std::vector<std::string>& DeferredUnloadsForTesting();
  static const std::vector<std::string>& DeferredLoadsForTesting();
  static void ClearDeferredForTesting();
};

// Our LaunchAgents folder (no trailing slash); false, and `out` empty, when unknown or too long.
[[nodiscard]] bool GetLaunchAgentsFolder(char (&out)[kPathSize]);
// The service manager's tool: "launchctl" beside the running program.
[[nodiscard]] bool GetLaunchctlPath(char (&out)[kPathSize]);
// Runs the tool with `arguments` (no shell) and returns its exit status, or -1 when it could not be
// run or did not exit.
int RunLaunchctl(const std::vector<const char*>& arguments);
// `text` quoted for the shell: in single quotes, each single quote written as '\''.
std::string QuoteForShell(const char* text);
