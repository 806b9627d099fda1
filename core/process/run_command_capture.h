#pragma once

#include "core/process/command_args.h"
#include "core/text/long_string.h"

// Runs the program `command` (an argument vector; no shell reads it) with its standard input
// closed and appends everything it writes to its standard output to `out`. Returns when the output
// ends or the program has exited, and reaps it. False when the program cannot be started. Any
// thread; the caller blocks meanwhile.
[[nodiscard]] bool RunCommandCapture(LLongString& out, const LCommandArgs& command);
