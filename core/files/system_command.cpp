#include "core/files/system_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {

// The core-dump flag of a wait status; a status is success when everything else is 0.
constexpr int kCoreDumpBit = 0x80;

}  // namespace

bool RunSystemCommand(const char* const* argv) {
  if (!argv || !argv[0] || !argv[0][0])
    return false;
  pid_t child;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR)
      return false;
  }
  return (status & ~kCoreDumpBit) == 0;
}
