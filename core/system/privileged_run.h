#pragma once

#include "core/threads/wait_interface.h"

// Running tools with administrator rights. The rights are asked for through polkit (pkexec), which
// shows its own authentication dialog; tools and arguments are passed as an argument vector.
// Results: 0 ran, 1 the user cancelled, 2 failed (pkexec missing, not authorised, or the tool
// could not be started). Any thread; the caller blocks until the tool has ended.

// Resolves `tool` (ResolveToolPath) and runs it with `arguments` (a null-terminated vector, null
// for none). With `readOutput` its standard output is copied to ours in pieces of 260 bytes.
// `*exitStatus` (when given) is the tool's exit status after a run, else -1. The prompt text is
// not used: polkit words its own request.
[[nodiscard]] int RunPrivileged(const char* tool,
                                const char* const* arguments,
                                bool readOutput,
                                const char* prompt,
                                int* exitStatus);

// Splits `commandLine` into arguments (blanks separate, double quotes group, backslash escapes)
// and runs the first with the others through RunPrivileged.
[[nodiscard]] int RunPrivilegedCommand(LWaitInterface* wait,
                                       const char* commandLine,
                                       bool readOutput,
                                       const char* prompt,
                                       int* exitStatus);

// RunPrivilegedCommand of `command` without a prompt.
[[nodiscard]] int RunWithAdminRights(LWaitInterface* wait, const char* command, bool readOutput);
