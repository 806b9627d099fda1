#pragma once

// Runs a program and waits for it: `argv` is its argument vector, ending with a null entry, and
// argv[0] is the program (a path, or a name looked up in PATH). No shell is involved, so no text in
// the arguments is ever interpreted. True when the program ran and exited with status 0. Any thread
// may call it; the caller blocks until the program ends.
[[nodiscard]] bool RunSystemCommand(const char* const* argv);
