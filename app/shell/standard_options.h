#pragma once

#include <cstdio>

// The options every Linux program answers before it starts anything: "--version" prints the
// program's version, "--help" (or "-h") prints how the command line is used. Either must be the
// only argument. Returns true when the process should end with status 0 after printing to `out`.
[[nodiscard]] bool RunStandardOptions(int argc, const char* const* argv, FILE* out);
