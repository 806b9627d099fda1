/*
 * Starts a program, then blocks until its exit status is known.
 */
#include "core/process/system_command.h"

#include "platform/system/spawn.h"

bool RunSystemCommand(const char* const* argv) {
  pid_t child;
  if (!sys::SpawnProcess(argv, &child))
    return false;
  return sys::WaitForProcessExit(child) == 0;
}
