#include "gui/window/remote_view_crash_guard.h"

#include <cstdint>

#include "platform/system/os_version.h"

namespace {

bool IsGuardedVersion() {
  uint8_t major = 0, minor = 0, patch = 0;
  sys::GetOsVersion(&major, &minor, &patch);
  return major >= LMacRemoteViewCrashGuard::kFirstGuardedMajorVersion;
}

}  // namespace

void LMacRemoteViewCrashGuard::install() {
  // Before version 27 nothing is guarded; from 27 on the guard would wrap the ordering callbacks
  // of the system's remote-view class, which this system does not have. Nothing to do either way.
}

bool LMacRemoteViewCrashGuard::shouldAvoidChildWindowOrdering() {
  return IsGuardedVersion();
}
