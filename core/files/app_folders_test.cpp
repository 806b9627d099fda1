#include "core/files/app_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/path.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempHome;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AppFoldersTest, AppSupportIsPrivateUnderXdgDataHome) {
  char out[kPathSize];
  GetAppSupportFolder(out);
  std::string expected = TempHome() + "/.local/share/Tarvel";
  EXPECT_EQ(expected, out);
  EXPECT_EQ(0700u, ModeOf(expected));

  // A data folder that does not exist yet is made with its parents.
  std::string data = TempHome() + "/fresh/data/";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  GetAppSupportFolder(out);
  EXPECT_EQ(TempHome() + "/fresh/data/Tarvel", out);
  EXPECT_EQ(0700u, ModeOf(out));

  // Without the variable (or with a relative one) the XDG default applies.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  GetAppSupportFolder(out);
  EXPECT_EQ(expected, out);
}

TEST(AppFoldersTest, UserFoldersComeFromUserDirsOrFallBackToHome) {
  char out[kPathSize];
  GetDocumentsFolder(out);
  EXPECT_EQ(TempHome() + "/Documents", out);
  EXPECT_EQ(0700u, ModeOf(out));

  std::ofstream(TempHome() + "/.config/user-dirs.dirs")
      << "XDG_MUSIC_DIR=\"$HOME/Sound Files\"\nXDG_DOWNLOAD_DIR=\"/srv/inbox\"\n";
  GetMusicFolderPath(out);
  EXPECT_EQ(TempHome() + "/Sound Files", out);
  EXPECT_EQ(0u, ModeOf(out));  // named by the system: not made by us
  GetDownloadsFolderPath(out);
  EXPECT_STREQ("/srv/inbox", out);

  GetStandardFolderPath(out, 12345, "Other/Deeper");
  EXPECT_EQ(TempHome() + "/Other/Deeper", out);
  EXPECT_EQ(0700u, ModeOf(out));
}

TEST(AppFoldersTest, SharedSubfolderIsOpenToEveryone) {
  char out[kPathSize];
  GetSharedSubfolder("Current", out);
  std::string expected = TempHome() + "/.local/share/Tarvel/Shared/Current";
  EXPECT_EQ(expected, out);
  EXPECT_EQ(0777u, ModeOf(expected));
  EXPECT_EQ(0700u, ModeOf(TempHome() + "/.local/share/Tarvel/Shared"));
}

}  // namespace
