/*
 * Picks the hardware callers get: the installed pointer if there is one, else a Linux back end
 * built on first need.
 */
#include "platform/disc/disc_drive.h"

#include <atomic>

#include "platform/disc/disc_linux.h"

namespace disc {

namespace {

std::atomic<DiscHardware*> g_installed{nullptr};

}  // namespace

DiscHardware& CurrentDiscHardware() {
  if (DiscHardware* installed = g_installed.load())
    return *installed;
  // Never deleted, so references to it hold even while statics are destroyed at exit.
  static LinuxDiscHardware* const system = new LinuxDiscHardware("/sys/block", "/dev");
  return *system;
}

void InstallDiscHardwareForTesting(DiscHardware* hardware) {
  g_installed = hardware;
}

}  // namespace disc
