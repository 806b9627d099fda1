/*
 * Checks, on real files under a temporary home, how the running program is copied into the
 * applications folder and how its launcher entry is written. The fixture builds a source prefix
 * and has the process take its bin/tarvel for its own executable, so SelfInstallToApplications
 * copies from there. The marker file, written to the source alone, tells a fresh copy from an
 * installation that was there before.
 */
#include "app/shell/setup/self_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "app/shell/setup/first_run_setup.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

std::string Plist(const std::string& version) {
  return "<?xml version=\"1.0\"?>\n<plist "
         "version=\"1.0\"><dict><key>CFBundleVersion</key><string>" +
         version + "</string></dict></plist>\n";
}

// A program prefix (bin/tarvel and its resources) at `folder`, of `version`.
void MakePrefix(const std::string& folder, const std::string& version) {
  // mkdir makes one level and fails on an existing folder, so the parent of `folder` must exist
  // already. A failed ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_EQ(0, mkdir((folder + "/bin").c_str(), 0700));
  ASSERT_EQ(0, mkdir((folder + "/share").c_str(), 0700));
  ASSERT_EQ(0, mkdir((folder + "/share/tarvel").c_str(), 0700));
  WriteFileText(folder + "/bin/tarvel", "#!/bin/sh\n", 0700);
  WriteFileText(folder + "/share/tarvel/Info.plist", Plist(version));
}

class SelfInstallTest : public ::testing::Test {
 protected:
  // The running copy lies in a folder whose name a shell would take apart.
  void SetUp() override {
    MakePrefix(source_, "1.9");
    WriteFileText(source_ + "/share/tarvel/marker", "from the source");
    // Held in a member because a local would end with SetUp, before the test body runs.
    executable_ = sys::SetExecutablePathForTesting((source_ + "/bin/tarvel").c_str());
  }
  std::string source_ = TempPath("it's $HOME and \"more\"");
  std::string target_ = TempHome() + "/Applications/Tarvel";
  ScopedRestore executable_;
};

TEST_F(SelfInstallTest, TheBundleIsCopiedIntoTheApplicationsFolderWithoutAShell) {
  ASSERT_TRUE(SelfInstallToApplications());
  EXPECT_EQ(target_, InstalledApplicationPath());
  EXPECT_EQ("from the source", ReadFileText(target_ + "/share/tarvel/marker"));
  struct stat info;
  ASSERT_EQ(0, stat((target_ + "/bin/tarvel").c_str(), &info));
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  char link[PATH_MAX] = {};
  // readlink adds no NUL: the zeroed buffer and the size less one provide it.
  ASSERT_GT(readlink((target_ + "/Tarvel").c_str(), link, sizeof link - 1), 0);
  EXPECT_STREQ("bin/tarvel", link) << "a program folder of the installed layout";
  int major = 0, minor = 0;
  ASSERT_TRUE(GetBundleVersion(target_.c_str(), &major, &minor));
  EXPECT_EQ(1, major);
  EXPECT_EQ(9, minor);
}

TEST_F(SelfInstallTest, AnInstalledCopyOfMinorVersionTenWinsOverARunningNine) {
  ASSERT_EQ(0, mkdir((TempHome() + "/Applications").c_str(), 0700));
  // Compared as text or as a decimal, 1.10 would lose to 1.9; by number, minor 10 beats 9.
  MakePrefix(target_, "Version 1.10");
  ASSERT_TRUE(SelfInstallToApplications());
  EXPECT_EQ(target_, InstalledApplicationPath());
  EXPECT_EQ("<missing>", ReadFileText(target_ + "/share/tarvel/marker")) << "nothing copied";
}

// The launcher entry names the installed copy once; a second fix leaves it alone.
TEST(FixDockTileTest, TheLauncherEntryIsWrittenOnce) {
  const std::string app = TempHome() + "/Applications/Tarvel $x";
  // The single quotes keep the shell from expanding $x.
  ASSERT_EQ(0, system(("mkdir -p '" + app + "'").c_str()));
  WriteFileText(app + "/Tarvel $x", "#!/bin/sh\n", 0700);
  const std::string entry = TempHome() + "/.local/share/applications/com.Orvanto.tarvel.desktop";
  FixDockTile(app.c_str());
  const std::string text = ReadFileText(entry);
  // Four backslashes here are two in the file: quoting in Exec makes $ into \$, and the entry's
  // string escaping doubles that backslash.
  EXPECT_NE(text.find("Exec=\"" + TempHome() + "/Applications/Tarvel \\\\$x/Tarvel \\\\$x\" %F"),
            std::string::npos)
      << text;
  // A rewrite would lose this added line.
  WriteFileText(entry, text + "# kept\n");
  FixDockTile(app.c_str());
  EXPECT_EQ(text + "# kept\n", ReadFileText(entry));
  // A folder that is not an installed program folder gets no entry.
  ASSERT_EQ(0, unlink(entry.c_str()));
  FixDockTile(TempHome().c_str());
  EXPECT_EQ("<missing>", ReadFileText(entry));
}

}  // namespace
