/*
 * Checks that an existing folder is reachable and that missing, empty and null paths are not.
 */
#include "platform/system/reachability.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/temp_home.h"

namespace {

TEST(ReachabilityTest, StatDecides) {
  EXPECT_TRUE(sys::IsPathReachable(tarvel::test::TempHome().c_str()));
  EXPECT_FALSE(sys::IsPathReachable(tarvel::test::TempPath("missing").c_str()));
  EXPECT_FALSE(sys::IsPathReachable(""));
  EXPECT_FALSE(sys::IsPathReachable(nullptr));
  std::string link = tarvel::test::TempPath("link");
  ASSERT_EQ(0, symlink(tarvel::test::TempPath("missing").c_str(), link.c_str()));
  // stat() follows the link to its missing target, so a dangling link is unreachable.
  EXPECT_FALSE(sys::IsPathReachable(link.c_str()));
}

}  // namespace
