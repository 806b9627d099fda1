#include "core/components/component_install.h"

#include <gtest/gtest.h>

#include <cstdint>

// The downloads and installs run against the transfer subsystem's client, in the transfer tests.

namespace {

TEST(ComponentInstallLockTest, KeyFollowsTheName) {
  EXPECT_EQ(11223, ComputeInstallLockKey(""));
  EXPECT_EQ(11223 * 32 + 'a', ComputeInstallLockKey("a"));
  uint32_t key = 11223;
  for (const char* c = kInstallLockName; *c; ++c)
    key = key * 32 + uint32_t(*c);
  EXPECT_EQ(int(key), ComputeInstallLockKey(kInstallLockName));
}

}  // namespace
