/*
 * Drives the folder functions through environment variables and a user-dirs file under a temporary
 * home, then compares the returned path and the mode found on disk. The cases separate folders the
 * system names, which are returned without being made, from fallbacks and program folders, which
 * are created. The last test places paths on both sides of the 260-byte limit. Tests that change a
 * variable for several cases put the old value back, because later lookups read the same
 * environment.
 */
#include "core/files/app_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/app_data_folders.h"
#include "core/files/caches_folder.h"
#include "core/files/path.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempHome;

// A missing path gives 0, which doubles as the check that nothing was created. The mask 07777
// keeps the set-id and sticky bits, so an exact comparison fails if one of them is set.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AppFoldersTest, AppSupportIsPrivateUnderXdgDataHome) {
  char out[kPathSize];
  ASSERT_TRUE(GetAppSupportFolder(out));
  std::string expected = TempHome() + "/.local/share/Tarvel";
  EXPECT_EQ(expected, out);
  EXPECT_EQ(0700u, ModeOf(expected));

  // A data folder that does not exist yet is made with its parents.
  std::string data = TempHome() + "/fresh/data/";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  ASSERT_TRUE(GetAppSupportFolder(out));
  // The variable ended in a slash, yet the joined path must hold only one separator.
  EXPECT_EQ(TempHome() + "/fresh/data/Tarvel", out);
  EXPECT_EQ(0700u, ModeOf(out));

  // Without the variable (or with a relative one) the XDG default applies.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  ASSERT_TRUE(GetAppSupportFolder(out));
  EXPECT_EQ(expected, out);
}

TEST(AppFoldersTest, UserFoldersComeFromUserDirsOrFallBackToHome) {
  char out[kPathSize];
  ASSERT_TRUE(GetDocumentsFolder(out));
  EXPECT_EQ(TempHome() + "/Documents", out);
  EXPECT_EQ(0700u, ModeOf(out));

  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next lookup. It creates no folders, so .config must already exist.
  std::ofstream(TempHome() + "/.config/user-dirs.dirs")
      << "XDG_MUSIC_DIR=\"$HOME/Sound Files\"\nXDG_DOWNLOAD_DIR=\"/srv/inbox\"\n";
  ASSERT_TRUE(GetMusicFolderPath(out));
  EXPECT_EQ(TempHome() + "/Sound Files", out);
  EXPECT_EQ(0u, ModeOf(out));  // named by the system: not made by us
  ASSERT_TRUE(GetDownloadsFolderPath(out));
  EXPECT_STREQ("/srv/inbox", out);

  // No standard folder has this id, so the fallback is used, and its two levels test the creation
  // of parents.
  ASSERT_TRUE(GetStandardFolderPath(out, 12345, "Other/Deeper"));
  EXPECT_EQ(TempHome() + "/Other/Deeper", out);
  EXPECT_EQ(0700u, ModeOf(out));
}

TEST(AppFoldersTest, SharedSubfolderIsOpenToEveryone) {
  char out[kPathSize];
  ASSERT_TRUE(GetSharedSubfolder("Current", out));
  std::string expected = TempHome() + "/.local/share/Tarvel/Shared/Current";
  EXPECT_EQ(expected, out);
  // mkdir alone would be cut by the umask (0777 under 022 gives 0755), so the full mode depends on
  // the chmod that follows it.
  EXPECT_EQ(0777u, ModeOf(expected));
  EXPECT_EQ(0700u, ModeOf(TempHome() + "/.local/share/Tarvel/Shared"));
}

// A folder whose path would be cut is no folder: false and an empty `out`.
TEST(AppFoldersTest, FoldersWhosePathsWouldBeCutAreRefused) {
  using Get = bool (*)(char(&)[kPathSize]);
  struct Case {
    const char* name;
    const char* variable;  // set to an absolute path of `length` characters
    size_t length;
    Get get;
    bool whole;
  };
  // The limit is 259 characters plus the NUL. "/Tarvel" adds 7, so 252 fits and 253 does not;
  // "/Tarvel/Logs" adds 12, so 247 fits and 248 does not.
  const Case cases[] = {
      {"support folder that just fits", "XDG_DATA_HOME", 252, GetAppSupportFolder, true},
      {"support folder one too long", "XDG_DATA_HOME", 253, GetAppSupportFolder, false},
      {"data subfolder that just fits", "XDG_DATA_HOME", 247,
       [](char(&out)[kPathSize]) { return MakeAppDataSubfolder("Logs", out); }, true},
      {"data subfolder too long", "XDG_DATA_HOME", 248,
       [](char(&out)[kPathSize]) { return MakeAppDataSubfolder("Logs", out); }, false},
      {"shared subfolder too long", "XDG_DATA_HOME", 247,
       [](char(&out)[kPathSize]) { return GetSharedSubfolder("Current", out); }, false},
      {"caches fallback too long", "HOME", 253, GetCachesFolder, false},
      {"documents fallback too long", "HOME", 253, GetDocumentsFolder, false},
  };
  // The caches folder falls back to the home folder only when the system names none.
  const std::string savedCaches = getenv("XDG_CACHE_HOME");
  unsetenv("XDG_CACHE_HOME");
  for (const Case& c : cases) {
    const std::string saved = getenv(c.variable);
    const std::string base = TempHome() + "/";
    // The subtraction is unsigned, so the temporary home with its slash must be no longer than the
    // smallest length in the table, 247.
    const std::string value = base + std::string(c.length - base.size(), 'd');
    setenv(c.variable, value.c_str(), 1);
    char out[kPathSize];
    EXPECT_EQ(c.whole, c.get(out)) << c.name;
    if (!c.whole) {
      EXPECT_STREQ("", out) << c.name;
    }
    setenv(c.variable, saved.c_str(), 1);
  }
  setenv("XDG_CACHE_HOME", savedCaches.c_str(), 1);
}

}  // namespace
