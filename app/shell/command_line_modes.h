#pragma once

// The command-line modes that make the process do one job and end instead of starting the user
// interface. Main thread, before the event loop.

struct CommandLineMode {
  bool ends = false;  // true: the process ends with `status`
  int status = 0;
};

// Tests the kept arguments in this order; the first that matches decides:
//   "-exe <tool>" (argc >= 3): the built-in tool's result, as 1 (non-zero) or 0;
//   "-call_launchctl_script <script>" (argc >= 3): runs "/bin/bash <script>" when the file exists,
//     then ends with 0;
//   "-elevated" (argc >= 3): ends with 1;
//   "-installer" (argc >= 2): sets the installer flag and goes on testing;
//   "-installrelated[...] <hex mask>" (argc >= 2): stores the mask, installs the related programs
//     it selects (none for 0; the platform services are started first) and ends with 0;
//   "-crashhandler" (argc exactly 2): the crash handler's process, then 0.
[[nodiscard]] CommandLineMode RunCommandLineModes(int argc, const char* const* argv);

// The hexadecimal digits at the start of `text` (0-9, a-f, A-F) as a number, up to the first other
// character; 0 for null or empty text.
unsigned ParseHexMask(const char* text);
