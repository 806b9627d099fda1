#include "app/shell/command_line_modes.h"

#include <unistd.h>

#include <cstring>

#include "app/crash/crash_handler_process.h"
#include "app/shell/entry_point.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/related_programs.h"
#include "core/process/built_in_tools.h"
#include "platform/system/spawn.h"

namespace {

constexpr char kBash[] = "/bin/bash";
constexpr size_t kInstallRelatedChars = 15;

bool Is(const char* argument, const char* mode) {
  return strcmp(argument, mode) == 0;
}

// Runs the script with bash, the path as one argument (no shell reads it), and waits for it.
void RunScript(const char* script) {
  if (access(script, F_OK) != 0)
    return;
  const char* argv[] = {kBash, script, nullptr};
  pid_t pid = -1;
  if (sys::SpawnProcess(argv, &pid))
    (void)sys::WaitForProcessExit(pid);  // the script's own status is not the mode's
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

unsigned ParseHexMask(const char* text) {
  unsigned mask = 0;
  for (const char* p = text; p && HexDigit(*p) >= 0; ++p)
    mask = mask * 16 + static_cast<unsigned>(HexDigit(*p));
  return mask;
}

CommandLineMode RunCommandLineModes(int argc, const char* const* argv) {
  if (argc >= 3 && Is(argv[1], "-exe"))
    return {true, RunBuiltInTool(argv[2]) != 0 ? 1 : 0};
  if (argc >= 3 && Is(argv[1], "-call_launchctl_script")) {
    RunScript(argv[2]);
    return {true, 0};
  }
  if (argc >= 3 && Is(argv[1], "-elevated"))
    return {true, 1};
  if (argc >= 2 && Is(argv[1], "-installer"))
    SetInstallerFlag(true);
  if (argc >= 2 && strncmp(argv[1], "-installrelated", kInstallRelatedChars) == 0) {
    SetRelatedProgramsMask(ParseHexMask(argc >= 3 ? argv[2] : nullptr));
    if (RelatedProgramsMask() != 0) {
      // The install wizard shows on the display and downloads over the network services.
      StartPlatformServices();
      InstallRelatedPrograms(RelatedProgramsMask());
    }
    return {true, 0};
  }
  if (argc == 2 && Is(argv[1], "-crashhandler")) {
    StartPlatformServices();  // its questions show on the display, the upload uses the network
    RunCrashHandlerProcess();
    return {true, 0};
  }
  return {};
}
