#include "platform/system/os_version.h"

#include <atomic>

#include "platform/testing/scoped_restore.h"

namespace sys {
namespace {

constexpr uint32_t Pack(uint8_t major, uint8_t minor, uint8_t patch) {
  return uint32_t(major) << 16 | uint32_t(minor) << 8 | patch;
}

// One word, so that a reader never sees half of a version a test is setting.
std::atomic<uint32_t> g_version{
    Pack(kReportedMajorVersion, kReportedMinorVersion, kReportedPatchVersion)};

}  // namespace

void GetOsVersion(uint8_t* major, uint8_t* minor, uint8_t* patch) {
  const uint32_t version = g_version.load(std::memory_order_relaxed);
  if (major)
    *major = uint8_t(version >> 16);
  if (minor)
    *minor = uint8_t(version >> 8);
  if (patch)
    *patch = uint8_t(version);
}

ScopedRestore SetOsVersionForTesting(uint8_t major, uint8_t minor, uint8_t patch) {
  const uint32_t before = g_version.exchange(Pack(major, minor, patch), std::memory_order_relaxed);
  return ScopedRestore([before] { g_version.store(before, std::memory_order_relaxed); });
}

}  // namespace sys
