/*
 * Runs a tool with administrator rights, narrowing each call down to one elevated run.
 * RunWithAdminRights calls RunPrivilegedCommand, which splits the line and calls RunPrivileged,
 * where the tool is resolved and the argument vector built. The exit status is preset to -1 at
 * both lower levels, so early failures leave a defined value.
 */
#include "core/system/privileged_run.h"

#include "core/files/path.h"
#include "core/system/command_text.h"
#include "core/text/command_line_splitter.h"
#include "core/text/string_list.h"
#include "platform/result/operation_result.h"
#include "platform/system/privileged.h"

namespace {}  // namespace

int RunPrivileged(const char* tool,
                  const char* const* arguments,
                  bool readOutput,
                  const char*,
                  int* exitStatus) {
  if (exitStatus)
    *exitStatus = -1;
  char path[kPathSize];
  // Only an absolute path goes on to the elevated run.
  if (!ResolveToolPath(path, tool) || path[0] != '/')
    return kResultFailed;
  LStringList argv;
  argv.Add(path);
  // The resolved path is already the first entry, so `arguments` must not repeat the program name.
  for (const char* const* argument = arguments; argument && *argument; ++argument)
    argv.Add(*argument);
  return sys::RunElevated(argv.items, readOutput, exitStatus);
}

int RunPrivilegedCommand(LWaitInterface*,
                         const char* commandLine,
                         bool readOutput,
                         const char* prompt,
                         int* exitStatus) {
  if (exitStatus)
    *exitStatus = -1;
  CommandLineSplitter splitter(commandLine ? commandLine : "");
  // An empty or null command line has no first word and fails here.
  if (!splitter.NextArg())
    return kResultFailed;
  LStringList tool;
  tool.Add(splitter.argument.c_str());
  LStringList arguments;
  while (splitter.NextArg())
    arguments.Add(splitter.argument.c_str());
  return RunPrivileged(tool[0], arguments.count ? arguments.items : nullptr, readOutput, prompt,
                       exitStatus);
}

int RunWithAdminRights(LWaitInterface* wait, const char* command, bool readOutput) {
  int exitStatus;
  return RunPrivilegedCommand(wait, command, readOutput, nullptr, &exitStatus);
}
