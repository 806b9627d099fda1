#pragma once

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// Small helpers for command lines and status lines of the operating-system services. Stateless;
// any thread.

// Splits off the first argument of `commandLine` into `first` (kPathSize bytes): up to the next
// blank or the end, or, when the line begins with a double quote, up to the closing quote (quotes
// dropped; at most 259 characters kept). The text after the one character that ended it goes into
// `rest` when it is not empty. Returns whether an argument was found.
[[nodiscard]] bool SplitQuotedArgument(char* first, LLongString* rest, const char* commandLine);

// An absolute `tool` is copied as it is; otherwise the first line of the output of "which <tool>"
// (up to a NUL, CR or LF, at most 259 characters), empty when not found. `out` holds kPathSize
// bytes. True when `out` is not empty.
[[nodiscard]] bool ResolveToolPath(char* out, const char* tool);

// Status lines formatted in the program's grammar (core/text/format.h).
struct WaitInterface {
  static constexpr size_t kStatusSize = 8192;
  // Formats into 8192 bytes and shows the text on `line` of `wait` (nothing for a null wait).
  static void SetStatusFormat(LWaitInterface* wait, int line, const char* format, ...);
};
