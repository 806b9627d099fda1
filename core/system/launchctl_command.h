#pragma once

#include "platform/launch/launchctl.h"

// The command line of the service manager's tool, as the stand-in program "launchctl" (built
// beside the program) and the program itself run it over platform/launch:
//   load [-F] [-w] [-Fw] <file>   loads the agent that the property-list file describes
//   unload [-w] <file>            unloads the agent of the file's "Label"
//   list <label>                  0 when the label is loaded
//   remove <label>                unloads the label
// The result is the tool's exit status (platform/launch: 0 success). Stateless; any thread.

// Reads "Label", "ProgramArguments", "RunAtLoad", "KeepAlive" and "StartCalendarInterval" (one
// dictionary or an array of them, with "Month", "Day", "Weekday", "Hour" and "Minute", each from 0
// to 60) from the agent file into the empty `job`. False when the file is no property list, has no
// label or a calendar entry that is not one.
[[nodiscard]] bool ReadAgentFile(const char* file, launch::AgentJob* job);
// Reads the agent file as ReadAgentFile does and loads the agent.
[[nodiscard]] int LoadAgentFile(const char* file);
// Unloads the agent named by the file's "Label".
[[nodiscard]] int UnloadAgentFile(const char* file);
// Runs one command line: `argv[0]` is the tool's name, the command follows.
[[nodiscard]] int RunLaunchctlCommand(int argc, const char* const* argv);
