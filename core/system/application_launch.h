#pragma once

#include <sys/types.h>

#include "core/threads/progress_task.h"
#include "core/threads/wait_interface.h"

// Finding running programs and launching applications. Applications are started from argument
// vectors (platform/system/spawn.h), never through a shell. Any thread; launches block the caller
// for as long as the wait interface lets them.

// True when a process of that command name runs (any user's). Names longer than the kernel keeps
// (15 characters) are compared with the file name the process was started under.
bool IsProcessRunning(const char* name);

// The first process whose executable lies inside the application folder `bundlePath` (or is that
// file); its id in `*pid`. False when none runs.
bool FindProcessByBundlePath(pid_t* pid, const char* bundlePath);

// Launches the application at `applicationPath` (main_bundle.h: a folder holding its executable,
// or an executable) with the arguments of `argumentText` (blanks separate, double quotes group,
// backslash escapes), showing "Launching %s" on line 0 of `wait`. Applications are always new
// processes here, so `newInstance` changes nothing. Returns 0 when it was started and runs, 2 when
// it could not be started, otherwise the result of the wait for its start.
[[nodiscard]] int LaunchApplication(LWaitInterface* wait,
                                    const char* applicationPath,
                                    const char* argumentText,
                                    bool newInstance);

// A command to run an application: the application's path (in double quotes when it holds blanks)
// followed by its arguments, and whether to wait until it has quit.
struct ApplicationCommand {
  const char* command = nullptr;
  bool wait = false;
};

// Runs `command` (a path, in double quotes when it holds blanks, then its arguments) and, with its
// wait flag, waits until what it started has ended. A program folder of the sibling layout is
// launched showing "Waiting for %s" and "%s will resume when %s has exited." and waited for
// without limit; any other path is run with its arguments and waited for up to two hours, its exit
// status giving the result. A path that does not exist reports "%s doesn't exist". Without the
// wait flag the program is left running. 0 done, 1 cancelled (the program goes on running), 2
// failed or a command that did not end with 0.
[[nodiscard]] int WaitForApplicationExit(LProgressTask* task, const ApplicationCommand& command);
