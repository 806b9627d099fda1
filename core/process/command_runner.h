#pragma once

#include "core/process/command_args.h"
#include "core/threads/wait_interface.h"

// Runs the program `command` (an argument vector, no shell) to its end on a new detached worker
// thread, while the caller waits through `wait` (null: a plain wait that is never cancelled). The
// child's standard input is a pipe that is already closed (it reads end-of-file at once); what it
// writes on its standard output and error goes to the program's log (core/log/log.h), a line at a
// time, never to the terminal.
//
// `waitMs` 0 does not wait and returns 0; -1 waits without limit. Returns 0 when the command ran
// (`*exitCode` then holds its exit status 0-255, or -1 when it did not exit normally), 1 when the
// wait was cancelled, 2 on time-out, when no thread could be started or when the program could
// not be started. `*exitCode` stays -1 unless the command ended within the wait. A command whose
// wait was cancelled or timed out, or was not waited for, keeps running to its end on the worker
// thread, which then frees everything. Any thread.
[[nodiscard]] int RunCommandOnThread(LWaitInterface* wait,
                                     const LCommandArgs& command,
                                     int waitMs,
                                     int* exitCode);
