// The service manager's command-line tool, over our stand-in (core/system/launchctl_command.h).
#include "core/system/launchctl_command.h"

int main(int argc, char** argv) {
  return RunLaunchctlCommand(argc, argv);
}
