#pragma once

#include <string>
#include <vector>

namespace launch {

// The stand-in for the per-user service manager and its command-line tool. Agents are described
// by property-list files in our LaunchAgents folder. Loading one records it as loaded (a record
// file per label, kept across sessions) and, when it is to run at load, writes an XDG autostart
// entry so that the desktop session starts it at every login. Unloading removes both. The results
// are the exit statuses of the tool: 0 success, otherwise a failure. Any thread; the records are
// files, each replaced whole.

inline constexpr int kLaunchctlOk = 0;
inline constexpr int kLaunchctlFailed = 1;
// Answer to a question about a label that is not loaded.
inline constexpr int kLaunchctlNoSuchService = 113;

// One calendar time at which an agent starts: each field a number, or kAnyTime for every value.
// Weekdays count from Sunday (0; 7 is Sunday too), months from 1.
inline constexpr int kAnyTime = -1;
struct CalendarInterval {
  int month = kAnyTime;
  int day = kAnyTime;
  int weekday = kAnyTime;
  int hour = kAnyTime;
  int minute = kAnyTime;
};

// What the service manager takes from an agent file.
struct AgentJob {
  std::string label;
  std::vector<std::string> programArguments;
  bool runAtLoad = false;
  bool keepAlive = false;
  // Calendar starts (calendar_timer.h); none for an agent that only runs at load.
  std::vector<CalendarInterval> calendar = {};
};

// "$XDG_CONFIG_HOME" (or "~/.config"); empty when no home is known.
std::string XdgConfigHome();

// Our folder in it: XdgConfigHome() + "/Tarvel".
std::string ConfigFolder();

// Our LaunchAgents folder: ConfigFolder() + "/LaunchAgents" (not created here).
std::string LaunchAgentsFolder();

// Whether `label` can name an agent: not empty, at most 200 characters, no "/", no control
// character, not beginning with ".".
bool IsValidLabel(const std::string& label);

// Loads the agent of the file `plistPath` described by `job`, persistently: records it and
// writes (or, when it is not to run at load, removes) its autostart entry; an agent with calendar
// starts gets its timer (calendar_timer.h). kLaunchctlFailed for an invalid label, missing program
// arguments, a timer that cannot be set up, or a record or entry that cannot be written.
[[nodiscard]] int Load(const std::string& plistPath, const AgentJob& job);

// Removes the record, the autostart entry and the timer of `label`; kLaunchctlNoSuchService when
// it was not loaded.
[[nodiscard]] int Unload(const std::string& label);

// kLaunchctlOk when `label` is loaded, else kLaunchctlNoSuchService.
[[nodiscard]] int List(const std::string& label);

}  // namespace launch
