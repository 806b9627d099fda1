/*
 * Picks the back end in use: an installed override wins, otherwise a hidraw one over /sys, built
 * on first use and shared by later callers.
 */
#include "platform/hid/hid_device.h"

#include <utility>

#include "platform/hid/hidraw_backend.h"
#include "platform/testing/scoped_restore.h"

namespace hid {
namespace {

Backend* g_installed = nullptr;

}  // namespace

Backend& Installed() {
  if (g_installed)
    return *g_installed;
  static HidrawBackend system("/sys");
  return system;
}

ScopedRestore InstallBackendForTesting(Backend* backend) {
  Backend* old = std::exchange(g_installed, backend);
  return ScopedRestore([old] { g_installed = old; });
}

}  // namespace hid
