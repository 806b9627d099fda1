#include "platform/system/system_release.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"

namespace {

// The distribution comes from os-release, quotes and escapes taken off, with the fall-backs when
// the pretty name or the whole file is missing; the kernel's numbers come from its release.
TEST(SystemReleaseTest, NamesTheDistributionAndTheKernel) {
  const struct {
    const char* file;  // null: no file
    const char* distribution;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
       "(bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME='Fedora Linux'\nVERSION_ID=40\n", "Fedora Linux 40"},
      {"NAME=Arch\n# a comment\nBUILD_ID=rolling\n", "Arch"},
      {"PRETTY_NAME=\"A \\\"quoted\\\" name\"\n", "A \"quoted\" name"},
      {"", "Linux"},
      {nullptr, "Linux"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distribution);
    const std::string path = tarvel::test::TempPath("os-release" + std::to_string(index++));
    if (c.file)
      std::ofstream(path) << c.file;
    const ScopedRestore release = sys::SetSystemReleaseForTesting(path.c_str(), "6.1.0-18-amd64");
    EXPECT_EQ(c.distribution, sys::DistributionName());
    EXPECT_EQ(std::string(c.distribution) + ", Linux 6.1.0-18-amd64", sys::SystemDescription());
  }
  const struct {
    const char* release;
    unsigned major, minor, patch;
  } kernels[] = {
      {"6.1.0-18-amd64", 6, 1, 0}, {"5.15.153.1-microsoft", 5, 15, 153}, {"6.8", 6, 8, 0}};
  for (const auto& k : kernels) {
    SCOPED_TRACE(k.release);
    const ScopedRestore release = sys::SetSystemReleaseForTesting(nullptr, k.release);
    unsigned major = 9, minor = 9, patch = 9;
    sys::GetKernelVersion(&major, &minor, &patch);
    EXPECT_EQ(k.major, major);
    EXPECT_EQ(k.minor, minor);
    EXPECT_EQ(k.patch, patch);
  }
}

// Without a hook the kernel's release is the running kernel's, never empty.
TEST(SystemReleaseTest, TheRunningKernelHasARelease) {
  EXPECT_FALSE(sys::KernelRelease().empty());
  unsigned major = 0;
  sys::GetKernelVersion(&major, nullptr, nullptr);
  EXPECT_GT(major, 2u);
}

}  // namespace
