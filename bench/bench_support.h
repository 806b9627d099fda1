#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/system/spawn.h"

// Helpers that the benchmarks share.
namespace tarvel::bench {

// Runs a program (looked up in PATH) through the platform's spawn with its standard descriptors on
// /dev/null; true when it exits 0.
inline bool RunQuiet(const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  for (const std::string& a : argv)
    args.push_back(a.c_str());
  args.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = -1;
  const bool spawned = sys::SpawnProcessWithStdio(args.data(), sys::SpawnStdio{in, out, out}, &pid);
  if (in >= 0)
    close(in);
  if (out >= 0)
    close(out);
  return spawned && sys::WaitForProcessExit(pid) == 0;
}

}  // namespace tarvel::bench
