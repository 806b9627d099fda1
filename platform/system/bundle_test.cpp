/*
 * Checks that the bundle and resources paths follow from the executable path, and that a version
 * override lasts only as long as its restorer. The path test sets a made-up executable path for
 * each row and reads the derived paths through one reused buffer.
 */
#include "platform/system/bundle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/system/os_version.h"
#include "platform/testing/scoped_restore.h"

namespace {

struct BundleCase {
  const char* executable;
  const char* bundle;
  const char* resources;
};

TEST(BundleTest, PrefixAndResourcesFollowTheExecutable) {
  // Only a last folder named exactly "bin" is dropped: /usr/bin/tarvel gives /usr, while
  // /home/u/cabin stays whole. For /bin/tarvel the prefix is the root, and its resources path must
  // not start with two slashes.
  const BundleCase cases[] = {
      {"/opt/tarvel/bin/tarvel", "/opt/tarvel", "/opt/tarvel/share/tarvel"},
      {"/usr/bin/tarvel", "/usr", "/usr/share/tarvel"},
      {"/bin/tarvel", "/", "/share/tarvel"},
      {"/home/u/build/tarvel", "/home/u/build", "/home/u/build/share/tarvel"},
      {"/home/u/cabin/tarvel", "/home/u/cabin", "/home/u/cabin/share/tarvel"},  // not "bin"
  };
  for (const BundleCase& c : cases) {
    const ScopedRestore executable = sys::SetExecutablePathForTesting(c.executable);
    char out[PATH_MAX];
    ASSERT_TRUE(sys::GetExecutablePath(out, sizeof out));
    EXPECT_STREQ(c.executable, out);
    ASSERT_TRUE(sys::GetBundlePath(out, sizeof out));
    EXPECT_STREQ(c.bundle, out) << c.executable;
    ASSERT_TRUE(sys::GetResourcesPath(out, sizeof out));
    EXPECT_STREQ(c.resources, out) << c.executable;
  }
  // The old content shows that a failed call empties the buffer instead of leaving it untouched.
  char small[8] = "junk";
  EXPECT_FALSE(sys::GetResourcesPath(small, sizeof small));
  EXPECT_STREQ("", small);
}

TEST(BundleTest, RealExecutableIsThisProgram) {
  char out[PATH_MAX];
  ASSERT_TRUE(sys::GetExecutablePath(out, sizeof out));
  EXPECT_EQ(0, access(out, X_OK));
  EXPECT_NE(std::string::npos, std::string(out).find("platform_system_system_tests"));
}

TEST(OsVersionTest, ReportsFourteenUntilSet) {
  // These start values differ from 14.0.0, so an output left unwritten fails the checks.
  uint8_t major = 0, minor = 9, patch = 9;
  sys::GetOsVersion(&major, &minor, &patch);
  EXPECT_EQ(14, major);
  EXPECT_EQ(0, minor);
  EXPECT_EQ(0, patch);
  {
    const ScopedRestore version = sys::SetOsVersionForTesting(10, 13, 6);
    sys::GetOsVersion(&major, &minor, &patch);
    EXPECT_EQ(10, major);
    EXPECT_EQ(13, minor);
    EXPECT_EQ(6, patch);
  }
  sys::GetOsVersion(&major, &minor, &patch);
  EXPECT_EQ(14, major);  // the restorer put the version back
}

}  // namespace
