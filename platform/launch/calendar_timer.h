#pragma once

#include <string>

#include "platform/launch/launchctl.h"

namespace launch {

// Calendar starts of agents: the service manager stand-in hands an agent with calendar times to
// the user's systemd manager as a timer unit "<label>.timer" with its service "<label>.service" in
// "$XDG_CONFIG_HOME/systemd/user". Without a running user manager there is nothing that could start
// the program at those times, so such an agent cannot be loaded. Stateless; any thread.

// The unit folder: XdgConfigHome() + "/systemd/user"; empty when no home is known.
std::string SystemdUserUnitFolder();

// True when the user's systemd manager runs: its private socket is in $XDG_RUNTIME_DIR.
bool UserManagerRuns();

// The timer's "OnCalendar=" value of one calendar time, as systemd reads it: an optional weekday,
// then "year-month-day hour:minute:00" with "*" for every value.
std::string FormatOnCalendar(const CalendarInterval& interval);

// The text of the service unit that starts `programArguments` once, and of the timer that starts
// it at the job's calendar times (persistent, so that a time missed while the computer was off
// starts it at the next boot). Empty when the label cannot name a unit or an argument holds a
// control character.
std::string FormatServiceUnit(const AgentJob& job);
std::string FormatTimerUnit(const AgentJob& job);

// Writes both units, reloads the manager and enables and starts the timer. kLaunchctlFailed when
// no user manager runs, a unit cannot be written or systemctl fails.
[[nodiscard]] int InstallCalendarTimer(const AgentJob& job);

// Stops and disables the timer of `label` and removes both units, when there are any.
void RemoveCalendarTimer(const std::string& label);

}  // namespace launch
