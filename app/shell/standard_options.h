#pragma once

#include <cstdio>

// The options every Linux program answers before it starts anything: "--version" prints the
// program's version, "--help" (or "-h") prints how the command line is used. Either must be the
// only argument. "-version" alone, a question for the running program, is answered here as
// "--version" is when no program runs. Returns true when the process should end with status 0
// after printing to `out`. Otherwise each argument that looks like a request ("-" first) but is
// neither a request nor an existing file is named on `err`, and the start goes on. Main thread,
// before anything else starts.
[[nodiscard]] bool RunStandardOptions(int argc, const char* const* argv, FILE* out, FILE* err);
